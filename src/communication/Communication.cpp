// Opening and setting up a connection's serial port, and the device each COM port number stands
// for (a program setting).

#include "communication/Communication.h"

#include "communication/UserMessages.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

CSerialPort g_hComm;
CStopEvent g_hStopEvent;
signed char g_ucComPort = COM_PORT_NONE;
CSerialComm* g_pSerialComm = nullptr;

namespace {
const QString kPortSection = QStringLiteral("Serial Ports");
QString PortName(int port) {
    return QString::asprintf("COM%d", port);
}
} // namespace

QString ComPortDevice(int port) {
    // A mapping for one run (the demonstration's simulator) that leaves the stored one alone.
    const QString override = qEnvironmentVariable(qPrintable(QStringLiteral("CORVANE_COM%1").arg(port)));
    if (!override.isEmpty())
        return override;
    const QString fallback = QString::asprintf("/dev/ttyS%d", port - 1);
    return CSettingsStore().GetString(kPortSection, PortName(port), fallback);
}

void SetComPortDevice(int port, const QString& device) {
    CSettingsStore store;
    store.WriteString(kPortSection, PortName(port), device);
    store.Sync();
}

bool CCommunication::Init() {
    g_hStopEvent.Reset();
    return g_hStopEvent.IsValid();
}

void CCommunication::ReportError(const QString& prefix, int error) {
    AfxMessageBox(QString::asprintf("%s\n%s", qUtf8Printable(prefix), qUtf8Printable(PortErrorText(error))));
}

bool CCommunication::ConfigurePort(CSerialPort& port) {
    // The line's buffers are the system's: only the read size (3000 bytes) is ours to keep.
    if (port.Configure())
        return true;
    switch (port.FailedStep()) {
    case CSerialPort::ConfigureStep::GetState:
        AfxMessageBox(QStringLiteral("Error getting the state for the comm port."));
        break;
    case CSerialPort::ConfigureStep::BuildState:
        AfxMessageBox(QStringLiteral("Error building comm port device-control block structure."));
        break;
    case CSerialPort::ConfigureStep::SetState:
        AfxMessageBox(QStringLiteral("Error setting the state for the comm port."));
        break;
    case CSerialPort::ConfigureStep::None:
        break;
    }
    return false;
}

bool CSerialComm::OpenPort(CSerialPort& port) {
    if (g_ucComPort < 1 || g_ucComPort > 4)
        return false;
    if (!port.Open(ComPortDevice(g_ucComPort))) {
        ReportError(QStringLiteral("Error in opening COM port"), port.Error());
        return false;
    }
    if (!ConfigurePort(port)) {
        // The line stays open; the form's disconnect closes it.
        PostMessage(m_hWnd, WM_NET_ERROR, NET_ERROR_OPEN_PORT, 0);
        return false;
    }
    PostMessage(m_hWnd, WM_COMM_STATUS, OPEN_COMM_HANDLE_PORT, LPARAM(g_ucComPort));
    return true;
}
