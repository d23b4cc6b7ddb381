// The simulated modem: command mode, the outcome of a dial, data mode, and the escape between
// guard times.

#include "SimModem.h"

namespace {
// Plays an AT modem on the line's bytes. Receive passes them on as call data or, in command mode,
// gathers them in m_line and hands each line ended by a carriage return to Execute, which changes
// settings, dials or hangs up and returns the result text. m_online tells the two modes apart,
// while m_callUp outlives an escape so that ATO can resume the call. The escape needs two methods:
// Receive holds back a lone "+++", and Tick, called while the line is quiet, completes it. Result
// and Execute rely on the caller holding m_lock.
struct OutcomeName {
    const char* name;
    CSimModem::Outcome outcome;
};
// Read in both directions: ParseOutcome goes from name to outcome and Describe back, so a new
// outcome needs a row here for both.
constexpr OutcomeName kOutcomes[] = {
    {"connect", CSimModem::Outcome::Connect},        {"busy", CSimModem::Outcome::Busy},
    {"no-carrier", CSimModem::Outcome::NoCarrier},   {"no-answer", CSimModem::Outcome::NoAnswer},
    {"no-dialtone", CSimModem::Outcome::NoDialTone}, {"error", CSimModem::Outcome::Error},
    {"silent", CSimModem::Outcome::Silent},
};

// Leaves i on the first character that is not a digit: "X4H0" read from the 4 gives 4 and stops at
// H. Without digits i does not move.
bool Digits(const QByteArray& text, qsizetype& i, int& value) {
    const qsizetype start = i;
    value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        value = value * 10 + (text[i++] - '0');
    if (i == start)
        value = 0; // a command without a number means 0
    return true;
}
} // namespace

// The whole name has to match, with case; outcome is left untouched when the result is false.
bool CSimModem::ParseOutcome(const QString& text, Outcome& outcome) {
    for (const OutcomeName& entry : kOutcomes) {
        if (text == QLatin1String(entry.name)) {
            outcome = entry.outcome;
            return true;
        }
    }
    return false;
}

bool CSimModem::Online() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_online;
}

void CSimModem::SetOutcome(Outcome outcome) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_outcome = outcome;
}

void CSimModem::SetGuardMs(int ms) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_guardMs = ms;
}

QString CSimModem::Describe() const {
    std::lock_guard<std::mutex> guard(m_lock);
    QString outcome;
    for (const OutcomeName& entry : kOutcomes) {
        if (entry.outcome == m_outcome)
            outcome = QLatin1String(entry.name);
    }
    // m_callUp is also set while on line, so m_online has to be tested first.
    const QString mode = m_online ? "on line" : m_callUp ? "escaped" : "command mode";
    return QString("modem %1, next dial %2, guard %3 ms, last dial %4")
        .arg(mode, outcome)
        .arg(m_guardMs)
        .arg(m_lastDial.isEmpty() ? QString("none") : m_lastDial);
}

QStringList CSimModem::CommandLines() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

// Quiet mode wins over the form of the answer. Otherwise a busy line is "\r\nBUSY\r\n" in verbose
// mode and "7\r" in numeric mode.
QByteArray CSimModem::Result(const char* verbose, int numeric) const {
    if (m_quiet)
        return {};
    if (m_verbose)
        return QByteArray("\r\n") + verbose + "\r\n";
    return QByteArray::number(numeric) + "\r";
}

CSimModem::Output CSimModem::Receive(const QByteArray& bytes, Clock::time_point now) {
    std::lock_guard<std::mutex> guard(m_lock);
    Output out;
    const auto guardTime = std::chrono::milliseconds(m_guardMs);
    if (m_online) {
        QByteArray data = bytes;
        if (m_escapePending) {
            // More bytes within the guard time: the "+++" was data after all.
            m_escapePending = false;
            // The held characters were not passed on yet, so they go in front of the new bytes to
            // keep the stream complete and in order.
            data.prepend("+++");
        } else if (bytes == "+++" && now - m_lastByte >= guardTime) {
            // Only a read of exactly "+++" after a quiet guard time gets here: with 1000 ms, one
            // that comes 400 ms after the last byte is passed on as data.
            m_escapePending = true;
            m_escapeAt = now;
            data.clear();
        }
        // Set only after the guard test, which needs the time of the bytes before these.
        m_lastByte = now;
        out.data = data;
        return out;
    }
    m_lastByte = now;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // The echo comes before the character acts, so the carriage return that ends ATE0 is still
        // echoed.
        if (m_echo)
            out.reply.append(c);
        if (c == '\r') {
            out.reply += Execute(m_line);
            m_line.clear();
        } else if (c == '\b' || c == 0x7F) {
            m_line.chop(1);
        } else if (c != '\n') {
            // Line feeds are not stored, so a command ended by CR LF leaves nothing in front of
            // the next one.
            m_line.append(c);
        }
        if (m_online) {
            // Connected: what follows the dial command in the same read belongs to the call.
            out.data = bytes.mid(i + 1);
            // Without the break these bytes would be echoed and parsed as commands.
            break;
        }
    }
    return out;
}

// Returns the OK for the line when a held escape completes. An empty result means that nothing was
// due, or that quiet mode hides the OK. The call itself stays up.
QByteArray CSimModem::Tick(Clock::time_point now) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_escapePending || now - m_escapeAt < std::chrono::milliseconds(m_guardMs))
        return {};
    m_escapePending = false;
    m_online = false;
    return Result("OK", 0);
}

bool CSimModem::Drop(QByteArray* result) {
    std::lock_guard<std::mutex> guard(m_lock);
    // m_callUp is tested, not m_online, so a call escaped to command mode can be dropped too.
    if (!m_callUp)
        return false;
    m_callUp = false;
    m_online = false;
    // Otherwise a later Tick would still answer OK for a "+++" of the call that is gone.
    m_escapePending = false;
    if (result)
        *result = Result("NO CARRIER", 3);
    return true;
}

// Runs the commands from left to right and stops at the first that fails, dials or resumes a call;
// settings made before it stay. "ATE0X9H0" turns the echo off, answers ERROR for the X level and
// does not reach H0. A line without AT in front gets no answer and is not recorded.
QByteArray CSimModem::Execute(const QByteArray& raw) {
    const QByteArray line = raw.trimmed().toUpper();
    if (!line.startsWith("AT"))
        return {};
    m_commands << QString::fromLatin1(raw.trimmed());
    qsizetype i = 2;
    while (i < line.size()) {
        const char c = line[i++];
        int value = 0;
        switch (c) {
        case ' ':
            break;
        case 'E':
            Digits(line, i, value);
            m_echo = value != 0;
            break;
        case 'V':
            Digits(line, i, value);
            m_verbose = value != 0;
            break;
        case 'Q':
            Digits(line, i, value);
            m_quiet = value != 0;
            break;
        case 'X':
            Digits(line, i, value);
            if (value > 4)
                return Result("ERROR", 4);
            m_extended = value;
            break;
        case 'H':
            Digits(line, i, value);
            m_callUp = false;
            m_online = false;
            break;
        case 'Z':
            Digits(line, i, value);
            m_echo = m_verbose = true;
            m_quiet = false;
            m_extended = 1;
            break;
        case 'O':
            Digits(line, i, value);
            if (!m_callUp)
                return Result("NO CARRIER", 3);
            m_online = true;
            return Result("CONNECT 9600", 1);
        // Taken without effect, so that a set-up line such as ATL1M1 gets its OK.
        case 'L':
        case 'M':
        case 'I':
            Digits(line, i, value);
            break;
        case '&':
            if (i >= line.size())
                return Result("ERROR", 4);
            if (line[i++] == 'F') {
                // The factory profile: what a stored profile changed is back to the defaults.
                m_echo = m_verbose = true;
                m_quiet = false;
                m_extended = 1;
            }
            Digits(line, i, value);
            break;
        // Registers are read past and not stored: S7=45 takes the 7, the equals sign and the 45,
        // so that the commands after it still run.
        case 'S':
            Digits(line, i, value);
            if (i < line.size() && line[i] == '=') {
                ++i;
                Digits(line, i, value);
            } else if (i < line.size() && line[i] == '?') {
                ++i;
            }
            break;
        case 'D': {
            // The rest of the line is the number.
            m_lastDial = QString::fromLatin1(raw.trimmed());
            // The outcome is not used up: later dials end the same way until SetOutcome changes
            // it. The X level chooses the result, so a busy line is NO CARRIER at X1 and BUSY at
            // X4.
            switch (m_outcome) {
            case Outcome::Connect:
                m_callUp = true;
                m_online = true;
                m_escapePending = false;
                return m_extended == 0 ? Result("CONNECT", 1) : Result("CONNECT 9600", 1);
            case Outcome::Busy:
                return m_extended >= 3 ? Result("BUSY", 7) : Result("NO CARRIER", 3);
            case Outcome::NoDialTone:
                return m_extended == 2 || m_extended == 4 ? Result("NO DIALTONE", 6)
                                                          : Result("NO CARRIER", 3);
            case Outcome::NoCarrier:
                return Result("NO CARRIER", 3);
            case Outcome::NoAnswer:
                return Result("NO ANSWER", 8);
            case Outcome::Error:
                return Result("ERROR", 4);
            case Outcome::Silent:
                return {};
            }
            return {};
        }
        default:
            return Result("ERROR", 4);
        }
    }
    // One OK answers the whole line, a bare AT included.
    return Result("OK", 0);
}
