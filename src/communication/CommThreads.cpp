// The connection's two I/O threads: reads cut into frames and posted to the form, the command in
// flight framed and written. A failing line is reported to the form and stops both.

#include "communication/CommThreads.h"

#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/UserMessages.h"

#include <QDebug>
#include <QMetaObject>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

CCommThreads::CCommThreads() : CCommThreads(g_hComm, g_hStopEvent) {}

CCommThreads::CCommThreads(CSerialPort& port, CStopEvent& stop) : m_port(port), m_stop(stop) {
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CCommThreads::~CCommThreads() {
    Stop();
    if (m_wake >= 0)
        ::close(m_wake);
}

bool CCommThreads::Start(QObject* form) {
    Stop();
    if (m_wake < 0 || !m_stop.IsValid() || !m_port.IsOpen())
        return false;
    m_stop.Reset();
    m_form = form;
    m_scanner.Reset();
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.clear();
    }
    // Purged before either thread runs: a reply to the first command must not be purged with it.
    m_port.PurgeReceive();
    m_bReadRunning = true;
    m_bWriteRunning = true;
    const LPARAM connection = ++m_nConnection;
    m_read = std::thread([this, connection] { ThreadRead(connection); });
    m_write = std::thread([this, connection] { ThreadWrite(connection); });
    return true;
}

void CCommThreads::Stop() {
    if (!m_read.joinable() && !m_write.joinable())
        return;
    m_stop.Set();
    if (m_read.joinable())
        m_read.join();
    if (m_write.joinable())
        m_write.join();
    // What the stopped threads posted is about a line that is gone.
    ++m_nConnection;
}

void CCommThreads::RequestSend() {
    uint64_t serial = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        serial = g_nLastCmdSerial;
    }
    Post({WM_SEND_COMMAND, serial});
}

void CCommThreads::PostToWriter(unsigned int message) {
    Post({message, 0});
}

void CCommThreads::Post(const Request& request) {
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_queue.push_back(request);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void CCommThreads::Failed(LPARAM connection) {
    PostMessage(m_form, WM_COMM_THREAD_FAILED, COMM_THREAD_FAILED, connection);
}

void CCommThreads::PostFrames(const QList<QByteArray>& frames) {
    // The form gets LEN and the frame from its address byte; the block keeps the header before it.
    for (const QByteArray& frame : frames)
        PostMessageBlock(m_form, WM_RECEIVED_PACKET, WPARAM(frame.size() - 4), frame, 4);
}

void CCommThreads::ThreadRead(LPARAM connection) {
    char buffer[CSerialPort::RECEIVE_BUFFER_SIZE];
    for (;;) {
        int got = 0;
        const CSerialPort::Result result = m_port.Read(buffer, sizeof buffer, got, m_stop.Fd());
        if (result == CSerialPort::Result::Ok) {
            PostFrames(m_scanner.Feed(buffer, got));
        } else if (result == CSerialPort::Result::Timeout) {
            // A quiet line decides a cut-off frame now rather than with the next reply.
            PostFrames(m_scanner.Flush());
        } else if (result == CSerialPort::Result::Stopped) {
            break;
        } else {
            // The device failed or went away: the connection ends, the writer with it.
            if (m_port.Error() == EBADF)
                qDebug("ERROR_INVALID_HANDLE, Likely that the Service Provider has closed the port.\n");
            Failed(connection);
            m_stop.Set();
            break;
        }
    }
    m_port.PurgeReceive();
    m_bReadRunning = false;
}

void CCommThreads::ThreadWrite(LPARAM connection) {
    g_ucLastSentType = SentType{0, 0xFF, 0xFF, 0};
    for (;;) {
        pollfd pfd[2] = {{m_stop.Fd(), POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(pfd, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Failed(connection);
            break;
        }
        if (pfd[0].revents & POLLIN)
            break;
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
        bool leave = false;
        for (;;) {
            Request request{0, 0};
            {
                std::lock_guard<std::mutex> guard(m_queueLock);
                if (m_queue.empty())
                    break;
                request = m_queue.front();
                m_queue.pop_front();
            }
            const unsigned int message = request.message;
            if (m_stop.IsSet()) {
                leave = true;
                break;
            }
            if (message == WM_SEND_COMMAND) {
                if (!WriteCommand(connection, request.serial)) {
                    leave = true;
                    break;
                }
            } else {
                qDebug("Unexpected message posted to Write thread: %u %d\n", message, int(message));
            }
        }
        if (leave)
            break;
    }
    m_port.PurgeTransmit();
    m_bWriteRunning = false;
}

bool CCommThreads::WriteCommand(LPARAM connection, uint64_t serial) {
    std::unique_lock<std::recursive_mutex> lock(g_csLastCmd);
    // A resend asked for just before the reply ended its command: what the slot holds now is not
    // what was asked for (an ended command has no bytes left and would be refused as corrupt).
    // Only a command whose frame went out is ended by a reply, and one given up is reported by its
    // time-out, so passing over the request drops nothing unsaid; the slot's new command has its
    // own request.
    if (serial != g_nLastCmdSerial)
        return true;
    const FrameBuild built = BuildPacket(g_lastCmdSent);
    if (!built.Ok()) {
        // A command that cannot be framed would be asked for again and again: hand it to the
        // user-interface thread, which reports and drops it, and stay ready for the next one.
        // The copy is taken with the framing, before the slot can change.
        CCommCommand refused = g_lastCmdSent;
        lock.unlock();
        refused.pNext = nullptr;
        const QString text = built.ErrorText();
        QMetaObject::invokeMethod(
            this,
            [this, refused, text] {
                if (m_fnCommandRefused)
                    m_fnCommandRefused(refused, text);
            },
            Qt::QueuedConnection);
        return true;
    }
    lock.unlock();
    // Told before the bytes go, so that the form hears of it before any reply to them, and a
    // reply that came before it (a repeat of the previous answer) cannot end this command.
    PostMessage(m_form, WM_COMMAND_SENT, WPARAM(serial), connection);
    switch (m_port.Write(built.frame.constData(), int(built.frame.size()), m_stop.Fd())) {
    case CSerialPort::Result::Ok:
        return true;
    case CSerialPort::Result::Stopped:
        return false;
    default:
        // A line that is gone is told like any other failure: the command would wait for nothing.
        if (m_port.Error() == EBADF)
            qDebug("ERROR_INVALID_HANDLE, Likely that the Service Provider has closed the port.\n");
        else
            qDebug("Error writing to Comm File. Closing TAPI\n");
        Failed(connection);
        m_stop.Set();
        return false;
    }
}
