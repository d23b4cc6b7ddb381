// The line thread: reads what corvane sends, answers through the network and sends under the
// faults set (dropped, garbled, late or split frames, silence, hang-ups), paced at the baud asked.

#include "SimLink.h"

#include "RawTerminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// Runs the simulator's end of the serial line on a thread of its own. Run reads bytes, passes them
// through the modem if there is one, lets the network answer and sends the replies; Send applies
// the faults through PlanSend and writes at the chosen pace. Other threads may call Send too, so
// writes, faults, the transcript and pending requests each have a lock. Drops and hang-ups are
// left as requests, and Run carries them out between reads, because they replace the descriptors
// it polls. OpenPty or OpenDevice must come before Start.
QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

void SleepUs(long long us) {
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}
} // namespace

// Counts ten bits per byte: 12 bytes at 9600 baud take 12500 microseconds. The cast comes first
// because 4096 bytes would already overflow 32 bits.
long long WireTimeUs(int baud, qsizetype bytes) {
    return baud > 0 ? (long long)bytes * 10 * 1000000 / baud : 0;
}

// Uses up the counted faults as it plans, so the caller must hold the lock on them and write what
// is returned.
std::vector<SimWrite> PlanSend(SimFaults& faults, const QByteArray& frame, QString* note) {
    auto say = [&](const QString& text) {
        if (note)
            *note = text;
    };
    // Silence is tested first, so frames swallowed by it do not use up the drop, corrupt or late
    // counts.
    if (faults.silent || std::chrono::steady_clock::now() < faults.silentUntil) {
        say("silent");
        return {};
    }
    if (faults.drop > 0) {
        --faults.drop;
        say("dropped");
        return {};
    }
    QByteArray bytes = frame;
    if (faults.corrupt > 0 && !bytes.isEmpty()) {
        --faults.corrupt;
        // The last byte is CRC: the frame keeps its shape and fails its check.
        bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x5A);
        say("corrupted");
    }
    int pause = 0;
    // One frame can be both corrupted and late, but the note then names just the delay, since each
    // call of say replaces the text.
    if (faults.late > 0) {
        --faults.late;
        pause = faults.lateMs;
        say(QString("late %1 ms").arg(pause));
    }
    std::vector<SimWrite> writes;
    if (faults.split) {
        // The first byte carries the whole delay and each later one follows after 1 ms.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            writes.push_back({i == 0 ? pause : 1, bytes.mid(i, 1)});
    } else {
        writes.push_back({pause, bytes});
    }
    return writes;
}

CSimLink::CSimLink(CSimNetwork& network) : m_network(network) {}

// The thread must have ended before the descriptors are closed, or it could still poll or write
// them.
CSimLink::~CSimLink() {
    Stop();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
}

bool CSimLink::OpenPty() {
    if (!OpenRawPty(m_fd, m_slaveFd, m_slavePath, &m_error))
        return false;
    m_ownPty = true;
    return true;
}

void CSimLink::EnableModem() {
    m_modem = std::make_unique<CSimModem>();
}

void CSimLink::DropLine(std::function<void(const QString&)> announce) {
    std::lock_guard<std::mutex> guard(m_dropLock);
    m_dropRequested = true;
    m_announce = std::move(announce);
}

// Sends the modem's own results, which are paced but take no part in the faults.
void CSimLink::WriteRaw(const QByteArray& bytes) {
    std::lock_guard<std::mutex> guard(m_writeLock);
    WriteAll(bytes, WithFaults([](SimFaults& f) { return f.baud; }));
}

void CSimLink::DoDrop() {
    std::function<void(const QString&)> announce;
    {
        std::lock_guard<std::mutex> guard(m_dropLock);
        if (!m_dropRequested)
            return;
        m_dropRequested = false;
        // Moved out so that it is called without m_dropLock; a callback that asks for another drop
        // would otherwise deadlock.
        announce = std::move(m_announce);
    }
    QByteArray noCarrier;
    if (!m_modem || !m_modem->Drop(&noCarrier)) {
        if (announce)
            announce("tksim: no call to drop");
        return;
    }
    if (!m_ownPty) {
        // A device of its own: the result is all the line can carry.
        if (!noCarrier.isEmpty())
            WriteRaw(noCarrier);
        return;
    }
    {
        // Keeps Send on another thread from writing to a descriptor while it is closed and
        // replaced.
        std::lock_guard<std::mutex> guard(m_writeLock);
        ::close(m_fd);
        ::close(m_slaveFd);
        // If no new terminal can be made, the destructor must not close the old numbers again.
        m_fd = m_slaveFd = -1;
        if (!OpenPty())
            m_stop = true;
    }
    if (announce)
        announce(m_stop ? "tksim: " + m_error : "tksim: listening on " + m_slavePath);
}

void CSimLink::HangUp(std::function<void(const QString&)> announce) {
    std::lock_guard<std::mutex> guard(m_dropLock);
    m_hangupRequested = true;
    m_hangupAnnounce = std::move(announce);
}

void CSimLink::HangUpAfterWrites(int count, std::function<void(const QString&)> announce) {
    {
        std::lock_guard<std::mutex> guard(m_dropLock);
        // Stored before the counter is armed, so the callback is in place when the last write
        // arrives. No hang-up is requested yet.
        m_hangupAnnounce = std::move(announce);
    }
    WithFaults([count](SimFaults& f) { f.hangupAfterWrites = count; });
}

void CSimLink::DoHangUp() {
    std::function<void(const QString&)> announce;
    {
        std::lock_guard<std::mutex> guard(m_dropLock);
        if (!m_hangupRequested)
            return;
        m_hangupRequested = false;
        announce = m_hangupAnnounce;
    }
    if (!m_ownPty) {
        if (announce)
            announce("tksim: no terminal of its own to hang up");
        return;
    }
    std::lock_guard<std::mutex> guard(m_writeLock);
    // OpenPty overwrites both members, so the old descriptors are kept here to be closed
    // afterwards.
    const int oldFd = m_fd;
    const int oldSlave = m_slaveFd;
    // The new terminal is known before the old one goes, so a reconnection can find it.
    const bool opened = OpenPty();
    if (announce)
        announce(opened ? "tksim: listening on " + m_slavePath : "tksim: " + m_error);
    if (!opened)
        m_stop = true;
    ::close(oldFd);
    ::close(oldSlave);
}

void CSimLink::CountWrite(const SimExchange& exchange) {
    // Frame: header (2), LEN (2), address, type.
    if (!exchange.crcOk || exchange.received.size() < 6 || uint8_t(exchange.received[5]) != 7)
        return;
    bool hangup = false;
    WithFaults([&](SimFaults& f) {
        // Zero means not armed, and the first test keeps it from going negative. From 2, the first
        // write leaves 1 and the second reaches 0 and starts the silence.
        if (f.silentAfterWrites > 0 && --f.silentAfterWrites == 0) {
            if (f.silentForMs > 0)
                f.silentUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(f.silentForMs);
            else
                f.silent = true;
        }
        hangup = f.hangupAfterWrites > 0 && --f.hangupAfterWrites == 0;
    });
    // Set after the fault lock is released, so the two locks are never held together here.
    if (hangup) {
        std::lock_guard<std::mutex> guard(m_dropLock);
        m_hangupRequested = true;
    }
}

bool CSimLink::OpenDevice(const QString& path) {
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_fd < 0 || !MakeRawTerminal(m_fd)) {
        m_error = QString("cannot open %1: %2").arg(path, strerror(errno));
        return false;
    }
    // The device is not marked as the link's own terminal, so DoDrop and DoHangUp do not close or
    // replace it.
    m_slavePath = path;
    return true;
}

void CSimLink::SetTranscript(std::function<void(const QString&)> transcript) {
    std::lock_guard<std::mutex> guard(m_transcriptLock);
    m_transcript = std::move(transcript);
}

void CSimLink::Start() {
    if (m_fd < 0 || m_thread.joinable())
        return;
    // Cleared so that the line can be started again after Stop.
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
}

// Waits for the thread, so it must not be called from the line thread itself.
void CSimLink::Stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

// The caller holds m_writeLock. At 9600 baud the third byte is due 3125 microseconds after the
// start, however long the first two writes took.
void CSimLink::WriteAll(const QByteArray& bytes, int baud) {
    // Paced, each byte is due at a fixed point from the start, so the time a write and a wake-up
    // take is not added to every byte and the rate stays the line's.
    const auto start = std::chrono::steady_clock::now();
    qsizetype done = 0;
    while (done < bytes.size() && !m_stop) {
        const qsizetype chunk = baud > 0 ? 1 : bytes.size() - done;
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(chunk));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                SleepUs(1000);
                continue;
            }
            return;
        }
        // A write may take fewer bytes than offered; the loop goes on with the rest.
        done += n;
        if (baud > 0)
            std::this_thread::sleep_until(start + std::chrono::microseconds(WireTimeUs(baud, done)));
    }
}

void CSimLink::Send(const QByteArray& frame) {
    if (m_modem && !m_modem->Online()) {
        // No call: nothing reaches the line.
        std::lock_guard<std::mutex> guard(m_transcriptLock);
        if (m_transcript)
            m_transcript("-> " + Hex(frame) + "  (no call)");
        return;
    }
    QString note;
    std::vector<SimWrite> writes;
    int baud = 0;
    {
        // Settings are copied under this lock and it is released before writing, so a slow frame
        // does not block fault commands.
        std::lock_guard<std::mutex> guard(m_faultLock);
        writes = PlanSend(m_faults, frame, &note);
        baud = m_faults.baud;
    }
    {
        std::lock_guard<std::mutex> guard(m_transcriptLock);
        if (m_transcript)
            m_transcript("-> " + Hex(frame) + (note.isEmpty() ? QString() : "  (" + note + ")"));
    }
    // Held for the whole frame with its pauses, so that an event and a reply cannot mix their
    // bytes.
    std::lock_guard<std::mutex> guard(m_writeLock);
    for (const SimWrite& write : writes) {
        SleepUs((long long)write.pauseMs * 1000);
        WriteAll(write.bytes, baud);
    }
}

void CSimLink::Run() {
    char buffer[4096];
    std::chrono::steady_clock::time_point receivedUntil{};
    while (!m_stop) {
        DoDrop();
        DoHangUp();
        if (m_stop)
            break;
        if (m_modem) {
            const QByteArray ok = m_modem->Tick(CSimModem::Clock::now());
            if (!ok.isEmpty())
                WriteRaw(ok);
        }
        pollfd pfd{m_fd, POLLIN, 0};
        // The timeout bounds how long an idle line takes to notice a stop, drop or hang-up. A
        // modem needs the shorter one because Tick works by the clock.
        const int ready = ::poll(&pfd, 1, m_modem ? 10 : 50);
        if (ready <= 0)
            continue;
        if (!(pfd.revents & POLLIN)) {
            // No reader on the far end yet: wait instead of spinning.
            SleepUs(50000);
            continue;
        }
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            SleepUs(50000);
            continue;
        }
        QByteArray bytes(buffer, int(n));
        // Paced, the bytes took their time to arrive before the node can answer; bytes read while
        // earlier ones were still on the line arrive after them.
        const int baud = WithFaults([](SimFaults& f) { return f.baud; });
        if (baud > 0) {
            const auto now = std::chrono::steady_clock::now();
            receivedUntil = std::max(receivedUntil, now) + std::chrono::microseconds(WireTimeUs(baud, n));
            std::this_thread::sleep_until(receivedUntil);
        }
        if (m_modem) {
            const CSimModem::Output out = m_modem->Receive(bytes, CSimModem::Clock::now());
            if (!out.reply.isEmpty())
                WriteRaw(out.reply);
            // Only what the modem passes on as data goes to the nodes; its reply has already been
            // written back.
            bytes = out.data;
            if (bytes.isEmpty())
                continue;
        }
        // Counts reads and not frames, so a frame that arrives in two reads uses up two. While the
        // line is deaf the count is not touched.
        if (WithFaults([](SimFaults& f) { return f.deaf || (f.lose > 0 && f.lose--); })) {
            std::lock_guard<std::mutex> guard(m_transcriptLock);
            if (m_transcript)
                m_transcript("<- " + Hex(bytes) + "  (deaf)");
            continue;
        }
        const QList<SimExchange> exchanges = m_network.Receive(bytes);
        for (const SimExchange& exchange : exchanges) {
            {
                std::lock_guard<std::mutex> guard(m_transcriptLock);
                if (m_transcript)
                    m_transcript("<- " + Hex(exchange.received) + (exchange.crcOk ? "" : "  (bad CRC)"));
            }
            // The transcript lock is released by now, which is necessary because Send takes it
            // again.
            for (const QByteArray& reply : exchange.replies)
                Send(reply);
            // Comes after the replies, so the write that completes a count is still answered
            // before the silence or hang-up begins.
            CountWrite(exchange);
        }
    }
}
