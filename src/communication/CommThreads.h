// The two I/O threads of a connection. The read thread waits on the line and the stop event, cuts
// what arrives into frames and posts each whole frame to the communication form; the write thread
// waits for send requests and writes the frame of the command in flight. Neither shows a window:
// what goes wrong is handed to the user-interface thread. Both end soon after the stop is set,
// whatever they are waiting for, so stopping never has to kill a thread.

#pragma once

#include "communication/CommCommand.h"
#include "communication/FrameScanner.h"
#include "communication/SerialPort.h"
#include "platform/WindowMessage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CCommThreads : public QObject {
    Q_OBJECT
public:
    // Over the line and stop event of the program's connection unless others are given.
    CCommThreads();
    CCommThreads(CSerialPort& port, CStopEvent& stop);
    ~CCommThreads() override;

    // Starts both threads; frames, WM_COMMAND_SENT and WM_COMM_THREAD_FAILED go to the form. The
    // last two carry the connection's number in lParam, so one that arrives after a reconnection
    // can be told apart.
    bool Start(QObject* form);
    // Asks the write thread to frame and write g_lastCmdSent (WM_SEND_COMMAND) as it is now: a
    // request that reaches the writer after that command has ended is dropped.
    void RequestSend();
    // Any other number reaches the write thread as an unexpected message.
    void PostToWriter(unsigned int message);
    // Sets the stop event and waits for both threads; they end within a read interval.
    void Stop();

    bool IsReadRunning() const { return m_bReadRunning; }
    // The number of the running connection; a new one at every start and stop.
    LPARAM Connection() const { return m_nConnection; }
    bool IsWriteRunning() const { return m_bWriteRunning; }

    // Runs on the user-interface thread for a command the writer could not frame, with a copy of it
    // and the text to show ("Corrupt packet."). The writer goes on with the next request.
    std::function<void(const CCommCommand& command, const QString& text)> m_fnCommandRefused;

private:
    void ThreadRead(LPARAM connection);
    void ThreadWrite(LPARAM connection);
    bool WriteCommand(LPARAM connection, uint64_t serial);
    struct Request;
    void Post(const Request& request);
    void PostFrames(const QList<QByteArray>& frames);
    void Failed(LPARAM connection);

    CSerialPort& m_port;
    CStopEvent& m_stop;
    QPointer<QObject> m_form;
    CFrameScanner m_scanner;
    std::thread m_read;
    std::thread m_write;
    std::atomic<bool> m_bReadRunning{false};
    std::atomic<bool> m_bWriteRunning{false};
    std::atomic<LPARAM> m_nConnection{0};

    // The write thread's message queue, with an eventfd that wakes it.
    std::mutex m_queueLock;
    struct Request {
        unsigned int message;
        uint64_t serial; // of the command a send is for
    };
    std::deque<Request> m_queue;
    int m_wake = -1;
};
