// The modem link: a network far away is reached by dialling it with a Hayes AT modem on a serial
// device. CModem keeps the operations and call states of a telephony line: the configured modems
// are the line devices, opening a line takes the modem's device for this program alone, and the
// modem's result codes become the call states that the connection dialog shows. Everything runs on
// the user-interface thread: a socket notifier on the modem's descriptor drives the dial, a timer
// watches the carrier while connected. Once connected, the same descriptor carries the frames of
// the read and write threads.

#pragma once

#include "communication/Communication.h"
#include "communication/DialingSettings.h"
#include "communication/SerialPort.h"
#include "communication/UserMessages.h"
#include "platform/Host.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;

// Telephony values that the line operations and the callback speak in.
enum : quint32 {
    LINE_CALLSTATE = 2,
    LINE_REPLY = 12,
    LINECALLSTATE_IDLE = 0x1,
    LINECALLSTATE_DIALTONE = 0x8,
    LINECALLSTATE_DIALING = 0x10,
    LINECALLSTATE_BUSY = 0x40,
    LINECALLSTATE_CONNECTED = 0x100,
    LINECALLSTATE_PROCEEDING = 0x200,
    LINECALLSTATE_DISCONNECTED = 0x4000,
    LINEDISCONNECTMODE_NORMAL = 0x1,
    LINEDISCONNECTMODE_UNKNOWN = 0x2,
    LINEDISCONNECTMODE_REJECT = 0x4,
    LINEDISCONNECTMODE_PICKUP = 0x8,
    LINEDISCONNECTMODE_FORWARDED = 0x10,
    LINEDISCONNECTMODE_BUSY = 0x20,
    LINEDISCONNECTMODE_NOANSWER = 0x40,
    LINEDISCONNECTMODE_BADADDRESS = 0x80,
    LINEDISCONNECTMODE_UNREACHABLE = 0x100,
    LINEDISCONNECTMODE_CONGESTION = 0x200,
    LINEDISCONNECTMODE_INCOMPATIBLE = 0x400,
    LINEDISCONNECTMODE_UNAVAIL = 0x800,
    LINEDISCONNECTMODE_NODIALTONE = 0x1000,
    LINEERR_OPERATIONFAILED = 0x80000048,
    TAPI_CURRENT_VERSION = 0x10004,
};

// Why the last modem call ended: 0 none, 1 busy, 2 no answer, 3 no dial tone, 4 connection time-out.
extern int g_nDisconnectReason;

// What the modem needs of the program above it, filled at the wiring point. The defaults answer as
// if no modem were configured.
class IModemHost {
public:
    virtual ~IModemHost() = default;
    // The modems and the dialling rules of the program settings.
    virtual const CDialingSettings& DialingSettings() {
        static const CDialingSettings none;
        return none;
    }
    // Scheduled update and time-set runs show no "no modem selected" box.
    virtual bool IsUnattendedRun() { return false; }
    // A call ended: the communication form counts the connection as failed.
    virtual void OnCallDisconnected() {}
};

inline IModemHost& ModemHost() {
    return CHostSlot<IModemHost>::Get();
}

// One result line of the modem ("OK", "CONNECT 9600", "BUSY", ...); echoed commands and blank
// lines are no result.
enum class ModemResult { None, Ok, Connect, Ring, NoCarrier, Error, NoDialTone, Busy, NoAnswer, Other };
ModemResult ParseModemResult(const QByteArray& line);

// The check the Dialing page offers before a device is added as a modem: opens that device alone,
// sends "AT" and waits a few seconds for "OK". Empty when the modem answered, else what went wrong.
QString CheckModemAnswers(const QString& devicePath);

class CModem : public QObject, public CCommunication {
    Q_OBJECT
public:
    explicit CModem(QObject* parent = nullptr);
    ~CModem() override;

    // The modem's set-up from its factory profile, whatever profile it stored: verbose results, no
    // echo, X4 so that BUSY and NO DIALTONE are reported, carrier detect following the carrier (a
    // dropped call is seen) and DTR hanging up.
    static constexpr const char* INIT_COMMAND = "AT&FE0V1Q0X4&C1&D2\r";
    // Waits of a call, before the timer scale: the answer to the set-up, and the whole dial (the
    // modem gives up on its own after about 50 s). A call that is not connected by their sum has
    // ended (DISCONNECTED, then IDLE).
    static constexpr int CONFIGURE_WAIT_MS = 3000;
    static constexpr int DIAL_WAIT_MS = 60000;
    static constexpr int CALL_SETUP_MS = CONFIGURE_WAIT_MS + DIAL_WAIT_MS;
    // A result line is a few characters: a longer one without its end is thrown away.
    static constexpr int MAX_RESULT_LINE = 256;

    // Registers with the modems that are configured; false (with a message naming the setting to
    // fill) when there is none.
    bool InitTapi();
    // Fills m_strDisplayable and m_strDialable from a network's number; false after a message.
    bool TranslateNumber(bool useCountryAndArea, const QString& countryCode, const QString& areaCode,
                         const QString& number);
    // Opens the line of the device, sets the modem up and dials; the call's progress arrives as
    // WM_COMM_STATUS at m_hWnd (TEXT_TO_DISPLAY: lParam points to a QString, valid during the call). False
    // only when no line can be used at all; a call that then fails, at once or later, ends with
    // DISCONNECTED and IDLE.
    bool Dial(const QString& number, int device);
    // The connected call's line for the threads (a duplicate of the modem's descriptor, which the
    // port then owns); once per call.
    bool GetCommHandle(CSerialPort& port);
    // Drops the call (DTR, or on a terminal without modem lines the escape and ATH0) and closes the
    // line.
    bool HangUp();
    // The line callback: turns a call state or a reply into the dialog's status messages.
    void LineCallback(quint32 device, quint32 message, quintptr instance, quintptr param1, quintptr param2,
                      quintptr param3);

    int m_hLineApp = 0; // registered with the configured modems
    QString m_strLineName;
    quint32 m_dwNumDevs = 0;
    quint32 m_dwDeviceID = 0;
    QString m_strDisplayable;
    QString m_strDialable;
    int m_bHandleTaken = 0;
    quint32 m_dwAPIVersion = 0;
    int m_hCall = 0; // 1 while a call is placed
    int m_hLine = 0; // 1 while the modem's device is open

    // The device path of the open line, empty when none.
    QString LinePath() const { return m_port.IsOpen() ? m_port.DevicePath() : QString(); }

private:
    enum class State { Closed, Configuring, Dialing, Connected, Idle };

    const CDialingSettings& Settings() const;
    void CloseLine();
    // The call could not be made: hung up, the text shown, and the call ended as unavailable.
    void FailLine(const QString& text);
    bool Send(const QByteArray& command);
    void OnReadable();
    void OnResult(ModemResult result);
    void OnWaitOver();
    void CheckCarrier();
    // DISCONNECTED with its mode, then IDLE once the dialog has handled it.
    void EndCall(quint32 mode);
    // Every end of a call is told so, whatever ended it: the dialog never waits for a call that
    // is over.
    void ReportCallEnded(quint32 mode);
    void Status(int code, LPARAM lParam = 0);

    CSerialPort m_port;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_wait;
    QTimer m_carrierWatch;
    State m_state = State::Closed;
    QByteArray m_received;
    bool m_bOverlongLine = false; // the rest of a line too long for a result is still arriving
    QByteArray m_dialCommand;
    bool m_bModemLines = false; // the device has modem control lines (DTR, DCD)
    bool m_bCarrierSeen = false;
    int m_nCall = 0; // counts calls, so a step queued for one call never touches the next
};

extern CModem* g_pModem;
