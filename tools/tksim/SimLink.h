// The simulator's end of the line: a pseudo-terminal or a device, with the line faults and baud
// pacing that show how corvane meets a poor line.

#pragma once

#include "SimModem.h"
#include "SimNetwork.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Line faults set from the control input. Counted faults hit the next frames the simulator sends.
struct SimFaults {
    int drop = 0;
    int corrupt = 0;
    int lateMs = 0;
    int late = 0;
    bool split = false;
    bool silent = false;
    bool deaf = false; // nothing received reaches the network (the program's frames are lost)
    int lose = 0;      // the next reads of the line are lost on the way in, as deaf for a while
    int baud = 0;      // 0: no pacing; otherwise bytes go at baud / 10 per second (8N1)
    // A line that stops answering: nothing is sent until silentUntil. Set after the reply to the
    // silentAfterWrites-th memory write from now (for silentForMs, 0 for good) or at once.
    std::chrono::steady_clock::time_point silentUntil{};
    int silentAfterWrites = 0;
    int silentForMs = 0;
    // The line hangs up after the reply to the hangupAfterWrites-th memory write from now.
    int hangupAfterWrites = 0;
};

// One write to the line, after a pause.
struct SimWrite {
    int pauseMs = 0;
    QByteArray bytes;
};

// How a frame goes out under the faults; consumes the counted ones. Empty when it is not sent.
std::vector<SimWrite> PlanSend(SimFaults& faults, const QByteArray& frame, QString* note = nullptr);
// Microseconds the bytes take on a line of that baud rate (8N1); 0 without pacing.
long long WireTimeUs(int baud, qsizetype bytes);

// The simulator's end of the line: a pseudo-terminal it makes itself or a device it is given.
class CSimLink {
public:
    explicit CSimLink(CSimNetwork& network);
    ~CSimLink();

    // A new pseudo-terminal in raw mode; the program opens SlavePath().
    bool OpenPty();
    // A serial device or an existing terminal, put into raw mode.
    bool OpenDevice(const QString& path);
    QString SlavePath() const { return m_slavePath; }
    QString ErrorText() const { return m_error; }

    // Reads and answers on a thread of its own until Stop().
    void Start();
    void Stop();

    // Sends a frame of the simulator's own (a live event) through the faults.
    void Send(const QByteArray& frame);

    // The faults are read and changed under their lock.
    template <typename F>
    auto WithFaults(F f) {
        std::lock_guard<std::mutex> guard(m_faultLock);
        return f(m_faults);
    }

    // Every frame in and out, in hex, while a transcript is wanted.
    void SetTranscript(std::function<void(const QString&)> transcript);

    // Puts an AT modem in front of the network (before Start); nullptr without one.
    void EnableModem();
    CSimModem* Modem() { return m_modem.get(); }
    // The far end drops the call: NO CARRIER, and on the simulator's own pseudo-terminal the
    // terminal is closed, as a carrier lost is seen on one (the program's reads end), and a new one
    // is made; announce gets the new path. Runs on the line's thread within a poll interval.
    void DropLine(std::function<void(const QString&)> announce);
    // The line hangs up, modem or not: on the simulator's own pseudo-terminal a new terminal is made
    // and announced (the path, for the program's next connection), then the old one is closed, so
    // the program's reads and writes end as on a lost line. Runs on the line's thread within a poll
    // interval. Without a terminal of its own there is nothing to hang up.
    void HangUp(std::function<void(const QString&)> announce);
    // The same after the reply to the count-th memory write from now.
    void HangUpAfterWrites(int count, std::function<void(const QString&)> announce);

private:
    void Run();
    void WriteAll(const QByteArray& bytes, int baud);
    void WriteRaw(const QByteArray& bytes);
    void DoDrop();
    void DoHangUp();
    // The write-counted faults, after the replies to a frame the network took.
    void CountWrite(const SimExchange& exchange);

    CSimNetwork& m_network;
    int m_fd = -1;
    int m_slaveFd = -1; // kept open so the line stays up while the program reconnects
    QString m_slavePath;
    QString m_error;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_writeLock;
    std::mutex m_faultLock;
    SimFaults m_faults;
    std::mutex m_transcriptLock;
    std::function<void(const QString&)> m_transcript;
    std::unique_ptr<CSimModem> m_modem;
    bool m_ownPty = false;
    std::mutex m_dropLock;
    bool m_dropRequested = false;
    std::function<void(const QString&)> m_announce;
    bool m_hangupRequested = false;
    std::function<void(const QString&)> m_hangupAnnounce;
};
