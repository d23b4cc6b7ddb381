// Dialling, watching and hanging up a modem call on the user-interface thread. Only dialling
// characters from a network's number ever reach the modem.

#include "communication/Modem.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

int g_nDisconnectReason = 0;
CModem* g_pModem = nullptr;

namespace {
const char kNoModemSelected[] =
    "No modem is selected.\nPlease go to the Corvane Setup dialog and specify the modem to use.";
const char kNotDialable[] = "The phone number to dial holds characters that a modem cannot dial.\n"
                            "Only the digits 0-9, * # , W P T ! @ and blanks can be used.";

// Waits of the modem, before the timer scale: the answer to the set-up, the whole dial (the modem
// gives up on its own after about 50 s), the guard time around the escape, a dropped DTR.
constexpr int kConfigureWaitMs = 3000;
constexpr int kDialWaitMs = 60000;
constexpr int kGuardMs = 1100;
constexpr int kDtrDropMs = 500;
constexpr int kCarrierWatchMs = 250;

void ShowNoModemConfigured() {
    AfxMessageBox(QStringLiteral("No modem is configured for dialling.\nPlease go to the Dialing page of the "
                                 "Corvane Setup dialog and add the modem."));
}

bool IsAllDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int ModemLines(int fd) {
    int lines = 0;
    return ::ioctl(fd, TIOCMGET, &lines) == 0 ? lines : -1;
}
} // namespace

QString CheckModemAnswers(const QString& devicePath) {
    CSerialPort port;
    if (!port.Open(devicePath) || !port.Configure()) {
        const QString why = PortErrorText(port.Error());
        return why.isEmpty() ? QStringLiteral("The device could not be opened.") : why;
    }
    int dtr = TIOCM_DTR;
    ::ioctl(port.Fd(), TIOCMBIS, &dtr);
    port.PurgeReceive();
    if (port.Write("AT\r", 3, -1) != CSerialPort::Result::Ok)
        return QStringLiteral("The device could not be written.");
    QElapsedTimer waited;
    waited.start();
    QByteArray received;
    while (waited.elapsed() < CClock::ScaleMs(kConfigureWaitMs)) {
        char buffer[256];
        int got = 0;
        const CSerialPort::Result result = port.Read(buffer, int(sizeof buffer), got, -1, 100);
        if (result == CSerialPort::Result::Failed)
            break;
        received.append(buffer, got);
        // Whole lines only: a result still arriving waits for its end.
        for (qsizetype end; (end = received.indexOf('\r')) >= 0 || (end = received.indexOf('\n')) >= 0;) {
            const QByteArray line = received.left(end);
            received.remove(0, end + 1);
            const ModemResult answer = ParseModemResult(line);
            if (answer == ModemResult::Ok)
                return QString();
            if (answer != ModemResult::None)
                return QStringLiteral("The device answered \"%1\" instead of OK.")
                    .arg(QString::fromLatin1(line.trimmed()));
        }
    }
    return QStringLiteral("The device did not answer.");
}

ModemResult ParseModemResult(const QByteArray& line) {
    const QByteArray text = line.trimmed().toUpper();
    if (text.isEmpty() || text.startsWith("AT"))
        return ModemResult::None;
    // Verbose results, and the numeric ones of a modem left at V0.
    if (text == "OK" || text == "0")
        return ModemResult::Ok;
    if (text.startsWith("CONNECT") || text == "1" || text == "5" || (text.size() == 2 && text[0] == '1'))
        return ModemResult::Connect;
    if (text == "RING" || text == "2")
        return ModemResult::Ring;
    if (text == "NO CARRIER" || text == "3")
        return ModemResult::NoCarrier;
    if (text == "ERROR" || text == "4")
        return ModemResult::Error;
    if (text == "NO DIALTONE" || text == "NO DIAL TONE" || text == "6")
        return ModemResult::NoDialTone;
    if (text == "BUSY" || text == "7")
        return ModemResult::Busy;
    if (text == "NO ANSWER" || text == "8")
        return ModemResult::NoAnswer;
    return ModemResult::Other;
}

CModem::CModem(QObject* parent) : QObject(parent) {
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &CModem::OnWaitOver);
    connect(&m_carrierWatch, &QTimer::timeout, this, &CModem::CheckCarrier);
}

CModem::~CModem() {
    // A call left up would keep the modem in data mode for the next start.
    HangUp();
}

const CDialingSettings& CModem::Settings() const {
    return ModemHost().DialingSettings();
}

bool CModem::InitTapi() {
    m_dwNumDevs = quint32(Settings().m_astrModemDevices.size());
    if (m_hLineApp)
        return true;
    if (m_dwNumDevs == 0) {
        // Nothing to register with: say which setting names a modem.
        ShowNoModemConfigured();
        return false;
    }
    m_hLineApp = 1;
    m_hCall = 0;
    m_hLine = 0;
    return true;
}

bool CModem::TranslateNumber(bool useCountryAndArea, const QString& countryCode, const QString& areaCode,
                             const QString& number) {
    if (useCountryAndArea && areaCode.trimmed().isEmpty()) {
        AfxMessageBox(QStringLiteral("Please enter an area code for the network phone number."));
        return false;
    }
    if (!IsDialableText(number) || (useCountryAndArea && !IsDialableText(areaCode))) {
        AfxMessageBox(QString::fromLatin1(kNotDialable));
        return false;
    }
    if (useCountryAndArea && !IsAllDigits(countryCode.trimmed())) {
        AfxMessageBox(QStringLiteral("Error translating the phone number."));
        return false;
    }
    const QString dialable =
        BuildDialableNumber(Settings(), useCountryAndArea, countryCode.trimmed(), areaCode, number);
    // The prefixes of the dialling settings are dialled too.
    if (!IsDialableText(dialable)) {
        AfxMessageBox(QString::fromLatin1(kNotDialable));
        return false;
    }
    m_strDisplayable = dialable;
    m_strDialable = dialable;
    return true;
}

bool CModem::Dial(const QString& number, int device) {
    if (device < 0) {
        if (!ModemHost().IsUnattendedRun())
            AfxMessageBox(QString::fromLatin1(kNoModemSelected));
        return false;
    }
    m_dwDeviceID = quint32(device);
    if (!m_hLineApp && !InitTapi())
        return false;
    const QStringList& devices = Settings().m_astrModemDevices;
    m_dwNumDevs = quint32(devices.size());
    if (m_dwNumDevs == 0) {
        ShowNoModemConfigured();
        return false;
    }
    if (number.isEmpty()) {
        FailLine(QString());
        return true;
    }
    // Nothing of a number the modem would take as a command reaches it.
    if (!IsDialableText(number)) {
        FailLine(QString::fromLatin1(kNotDialable));
        return true;
    }
    if (m_dwDeviceID >= m_dwNumDevs) {
        FailLine(QStringLiteral("Line Version unsupported.\nUnable to use line."));
        return true;
    }
    m_dwAPIVersion = TAPI_CURRENT_VERSION;
    const QString path = devices[int(m_dwDeviceID)];
    m_strLineName = QStringLiteral("Modem %1 (%2)").arg(m_dwDeviceID + 1).arg(path);

    // A new call: the last one ends, and whatever it queued is void now.
    HangUp();
    ++m_nCall;
    if (!m_port.Open(path)) {
        FailLine(m_port.Error() == EBUSY
                     ? QStringLiteral("Requested line is already in use\n Unable to use line.")
                     : QStringLiteral("Error on requested line.\nUnable to use line"));
        return true;
    }
    m_hLine = 1;
    if (!m_port.Configure()) {
        FailLine(QStringLiteral("Unable to configure the modem."));
        return true;
    }
    // A modem answers only while DTR is up; a pseudo-terminal has no modem lines at all.
    int dtr = TIOCM_DTR;
    m_bModemLines = ::ioctl(m_port.Fd(), TIOCMBIS, &dtr) == 0;
    m_bCarrierSeen = false;
    m_port.PurgeReceive();
    m_received.clear();
    m_bOverlongLine = false;
    m_dialCommand = QByteArray("ATD") + (Settings().m_bToneDialing ? "T" : "P") + number.toLatin1() + "\r";

    m_notifier = std::make_unique<QSocketNotifier>(m_port.Fd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CModem::OnReadable);
    m_state = State::Configuring;
    if (!Send(INIT_COMMAND)) {
        FailLine(QStringLiteral("Unable to configure the modem."));
        return true;
    }
    m_wait.start(CClock::ScaleMs(kConfigureWaitMs));
    return true;
}

bool CModem::GetCommHandle(CSerialPort& port) {
    if (m_bHandleTaken)
        return false;
    const int fd = m_state == State::Connected ? ::fcntl(m_port.Fd(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        port.Close();
        HangUp();
        return false;
    }
    m_bHandleTaken = 1;
    port.Attach(fd, m_port.DevicePath());
    return true;
}

bool CModem::HangUp() {
    const int fd = m_port.Fd();
    if (fd >= 0 && m_state == State::Dialing) {
        // Any character ends a dial in progress.
        Send("\r");
    }
    if (fd >= 0 && (m_state == State::Dialing || m_state == State::Connected)) {
        int dtr = TIOCM_DTR;
        if (m_bModemLines && ::ioctl(fd, TIOCMBIC, &dtr) == 0) {
            QThread::msleep(unsigned(CClock::ScaleMs(kDtrDropMs)));
        } else if (m_state == State::Connected) {
            // No DTR to drop: leave data mode by the escape between guard times, then hang up.
            QThread::msleep(unsigned(CClock::ScaleMs(kGuardMs)));
            Send("+++");
            QThread::msleep(unsigned(CClock::ScaleMs(kGuardMs)));
            Send("ATH0\r");
        } else {
            Send("ATH0\r");
        }
        ::tcdrain(fd);
    }
    CloseLine();
    return true;
}

void CModem::CloseLine() {
    m_wait.stop();
    m_carrierWatch.stop();
    if (m_notifier) {
        // The notifier may be the sender of the step that hangs up.
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    m_port.Close();
    m_state = State::Closed;
    m_hCall = 0;
    m_hLine = 0;
    m_bHandleTaken = 0;
    m_received.clear();
    m_bOverlongLine = false;
}

void CModem::FailLine(const QString& text) {
    HangUp();
    const int call = m_nCall;
    if (!text.isEmpty())
        AfxMessageBox(text);
    // Whoever waits for the call hears that it is over, unless a new call was made meanwhile.
    if (call == m_nCall)
        ReportCallEnded(LINEDISCONNECTMODE_UNAVAIL);
}

bool CModem::Send(const QByteArray& command) {
    return m_port.IsOpen() &&
           m_port.Write(command.constData(), int(command.size()), -1) == CSerialPort::Result::Ok;
}

void CModem::OnReadable() {
    char buffer[512];
    const int call = m_nCall;
    // A modem that never stops talking gets one buffer a turn, so the waits of the call still run.
    for (int reads = 0; reads < 8; ++reads) {
        const ssize_t n = ::read(m_port.Fd(), buffer, sizeof buffer);
        if (n > 0) {
            m_received.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The line is raw with no minimum, so 0 is "nothing more" unless the terminal hung up.
        pollfd pfd{m_port.Fd(), 0, 0};
        const bool hungUp = ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
        if (hungUp || (n < 0 && errno != EAGAIN)) {
            // The device went away under the dial.
            if (m_notifier)
                m_notifier->setEnabled(false);
            if (m_state == State::Dialing)
                EndCall(LINEDISCONNECTMODE_UNKNOWN);
            else if (m_state == State::Configuring)
                FailLine(QStringLiteral("Unable to configure the modem."));
            return;
        }
        break;
    }
    // Results are lines; a partial one waits for the rest.
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = 0; i < m_received.size() && end < 0; ++i) {
            if (m_received[i] == '\r' || m_received[i] == '\n')
                end = i;
        }
        if (end < 0) {
            // A line without an end is no result: what cannot be one is not kept, and neither is the
            // rest of that line, which is no result either.
            if (m_received.size() > MAX_RESULT_LINE) {
                m_received.clear();
                m_bOverlongLine = true;
            }
            break;
        }
        const QByteArray line = m_received.left(end);
        m_received.remove(0, end + 1);
        if (std::exchange(m_bOverlongLine, false))
            continue;
        const ModemResult result = ParseModemResult(line);
        if (result == ModemResult::None)
            continue;
        OnResult(result);
        // A handler may have hung up, or the call may have moved on.
        if (call != m_nCall || (m_state != State::Configuring && m_state != State::Dialing))
            break;
    }
}

void CModem::OnResult(ModemResult result) {
    if (m_state == State::Configuring) {
        if (result == ModemResult::Ok) {
            m_wait.stop();
            m_hCall = 1;
            if (!Send(m_dialCommand)) {
                FailLine(QStringLiteral("Error in lineMakeCall function."));
                return;
            }
            m_state = State::Dialing;
            m_wait.start(CClock::ScaleMs(kDialWaitMs));
            const int call = m_nCall;
            // The modem took the line and dials: a line without a tone answers NO DIALTONE later.
            LineCallback(m_dwDeviceID, LINE_CALLSTATE, 0, LINECALLSTATE_DIALTONE, 0, 0);
            if (call == m_nCall && m_state == State::Dialing)
                LineCallback(m_dwDeviceID, LINE_CALLSTATE, 0, LINECALLSTATE_DIALING, 0, 0);
            if (call == m_nCall && m_state == State::Dialing)
                LineCallback(m_dwDeviceID, LINE_CALLSTATE, 0, LINECALLSTATE_PROCEEDING, 0, 0);
        } else if (result == ModemResult::Error) {
            FailLine(QStringLiteral("Unable to configure the modem."));
        }
        return;
    }
    if (m_state != State::Dialing)
        return;
    switch (result) {
    case ModemResult::Connect: {
        m_wait.stop();
        m_state = State::Connected;
        // From here on the read thread reads the descriptor.
        if (m_notifier)
            m_notifier->setEnabled(false);
        const int lines = m_bModemLines ? ModemLines(m_port.Fd()) : -1;
        m_bCarrierSeen = lines >= 0 && (lines & TIOCM_CD);
        m_carrierWatch.start(CClock::ScaleMs(kCarrierWatchMs));
        LineCallback(m_dwDeviceID, LINE_CALLSTATE, 0, LINECALLSTATE_CONNECTED, 0, 0);
        break;
    }
    case ModemResult::Busy: {
        const int call = m_nCall;
        LineCallback(m_dwDeviceID, LINE_CALLSTATE, 0, LINECALLSTATE_BUSY, 0, 0);
        if (call == m_nCall && m_state == State::Dialing)
            EndCall(LINEDISCONNECTMODE_BUSY);
        break;
    }
    case ModemResult::NoAnswer:
    case ModemResult::NoCarrier:
        EndCall(LINEDISCONNECTMODE_NOANSWER);
        break;
    case ModemResult::NoDialTone:
        EndCall(LINEDISCONNECTMODE_NODIALTONE);
        break;
    case ModemResult::Error:
        // The modem refused the dial command: the call request failed.
        m_wait.stop();
        m_state = State::Idle;
        m_hCall = 0;
        LineCallback(m_dwDeviceID, LINE_REPLY, 0, 1, LINEERR_OPERATIONFAILED, 0);
        break;
    default:
        break;
    }
}

void CModem::OnWaitOver() {
    if (m_state == State::Configuring) {
        FailLine(QStringLiteral("Unable to configure the modem."));
    } else if (m_state == State::Dialing) {
        // A modem that stays silent past the whole dial: end the dial and report the call lost.
        Send("\r");
        EndCall(LINEDISCONNECTMODE_UNKNOWN);
    }
}

void CModem::CheckCarrier() {
    if (m_state != State::Connected || !m_port.IsOpen())
        return;
    pollfd pfd{m_port.Fd(), 0, 0};
    bool lost = ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL));
    if (!lost && m_bCarrierSeen) {
        const int lines = ModemLines(m_port.Fd());
        lost = lines >= 0 && !(lines & TIOCM_CD);
    }
    if (lost)
        EndCall(LINEDISCONNECTMODE_NORMAL);
}

void CModem::EndCall(quint32 mode) {
    m_wait.stop();
    m_carrierWatch.stop();
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_state = State::Idle;
    ReportCallEnded(mode);
}

void CModem::ReportCallEnded(quint32 mode) {
    const int call = m_nCall;
    LineCallback(m_dwDeviceID, LINE_CALLSTATE, 0, LINECALLSTATE_DISCONNECTED, mode, 0);
    // The line goes idle after the dialog has taken the disconnect, as a telephony line does; the
    // connection loop waits for it. A new call made meanwhile voids it.
    QTimer::singleShot(0, this, [this, call] {
        if (call == m_nCall)
            LineCallback(m_dwDeviceID, LINE_CALLSTATE, 0, LINECALLSTATE_IDLE, 0, 0);
    });
}

void CModem::Status(int code, LPARAM lParam) {
    SendMessage(m_hWnd, WM_COMM_STATUS, WPARAM(code), lParam);
}

void CModem::LineCallback(quint32, quint32 message, quintptr, quintptr param1, quintptr param2, quintptr) {
    if (message == LINE_REPLY) {
        if (quint32(param2) == LINEERR_OPERATIONFAILED)
            SendMessage(m_hWnd, WM_NET_ERROR, WPARAM(LINEERR_OPERATIONFAILED), 0);
        return;
    }
    if (message != LINE_CALLSTATE)
        return;
    switch (quint32(param1)) {
    case LINECALLSTATE_IDLE:
        Status(RS_LINECALLSTATE_IDLE);
        break;
    case LINECALLSTATE_DIALTONE:
        Status(RS_LINECALLSTATE_DIALTONE);
        break;
    case LINECALLSTATE_DIALING:
        Status(RS_LINECALLSTATE_DIALING);
        break;
    case LINECALLSTATE_BUSY:
        Status(RS_LINECALLSTATE_BUSY);
        break;
    case LINECALLSTATE_PROCEEDING:
        Status(RS_LINECALLSTATE_PROCEEDING);
        break;
    case LINECALLSTATE_CONNECTED:
        Status(RS_LINECALLSTATE_CONNECTED);
        break;
    case LINECALLSTATE_DISCONNECTED: {
        ModemHost().OnCallDisconnected();
        QString text;
        int reason = 0;
        switch (quint32(param2)) {
        case LINEDISCONNECTMODE_NORMAL:
            text = QStringLiteral("Remote Party Disconnected");
            break;
        case LINEDISCONNECTMODE_UNKNOWN:
            text = QStringLiteral("Disconnected: Unknown reason");
            break;
        case LINEDISCONNECTMODE_REJECT:
            text = QStringLiteral("Remote Party rejected call");
            break;
        case LINEDISCONNECTMODE_PICKUP:
            text = QStringLiteral("Disconnected: Local phone picked up");
            break;
        case LINEDISCONNECTMODE_FORWARDED:
            text = QStringLiteral("Disconnected: Forwarded");
            break;
        case LINEDISCONNECTMODE_BUSY:
            text = QStringLiteral("Disconnected: Busy");
            reason = 1;
            break;
        case LINEDISCONNECTMODE_NOANSWER:
            text = QStringLiteral("Disconnected: No Answer");
            reason = 2;
            break;
        case LINEDISCONNECTMODE_BADADDRESS:
            text = QStringLiteral("Disconnected: Bad Address");
            break;
        case LINEDISCONNECTMODE_UNREACHABLE:
            text = QStringLiteral("Disconnected: Unreachable");
            break;
        case LINEDISCONNECTMODE_CONGESTION:
            text = QStringLiteral("Disconnected: Congestion");
            break;
        case LINEDISCONNECTMODE_INCOMPATIBLE:
            text = QStringLiteral("Disconnected: Incompatible");
            break;
        case LINEDISCONNECTMODE_UNAVAIL:
            text = QStringLiteral("Disconnected: Unavail");
            break;
        case LINEDISCONNECTMODE_NODIALTONE:
            text = QStringLiteral("Disconnected: No Dial Tone");
            reason = 3;
            break;
        default:
            text = QStringLiteral("Disconnected: LINECALLSTATE; Bad Reason");
            break;
        }
        // Any other end is no reason to redial: a reason left by an earlier call must not count.
        g_nDisconnectReason = reason;
        Status(TEXT_TO_DISPLAY, LPARAM(&text));
        Status(RS_LINECALLSTATE_DISCONNECTED);
        break;
    }
    default:
        break;
    }
}
