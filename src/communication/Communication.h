// The links to a network. A connection opens one serial line, either a port of its own or the data
// line of a modem call, into g_hComm; the read and write threads then share it until the form's
// disconnect sets g_hStopEvent and closes it.

#pragma once

#include "communication/SerialPort.h"

#include <QObject>
#include <QPointer>
#include <QString>

// The line of the current connection; closed when no network is on line.
extern CSerialPort g_hComm;
// Set to end both I/O threads; reset for every connection attempt.
extern CStopEvent g_hStopEvent;
// The link of the current network: 0 modem, 1-4 serial port COM1-COM4, 5 no link.
extern signed char g_ucComPort;
inline constexpr signed char COM_PORT_MODEM = 0;
inline constexpr signed char COM_PORT_NONE = 5;

// The device a port number stands for: the program setting "Serial Ports" / "COM<n>", by default
// /dev/ttyS0 to /dev/ttyS3 (a USB adapter is mapped there as /dev/ttyUSB0).
QString ComPortDevice(int port);
void SetComPortDevice(int port, const QString& device);

// What the serial and the modem link share.
class CCommunication {
public:
    virtual ~CCommunication() = default;

    // Readies the stop event of a new connection (not set).
    virtual bool Init();
    // Makes an open line a 9600-baud 8N1 raw line; shows why it could not.
    bool ConfigurePort(CSerialPort& port);
    // "prefix\n<the system's text of the error>" in a box.
    static void ReportError(const QString& prefix, int error);

    // The window that gets the link's WM_COMM_STATUS and WM_NET_ERROR (the connection dialog).
    QPointer<QObject> m_hWnd;
};

class CSerialComm : public CCommunication {
public:
    // Opens the port of g_ucComPort into the line. A port number outside 1-4 is never opened.
    bool OpenPort(CSerialPort& port);
};

extern CSerialComm* g_pSerialComm;
