#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/NetCommandQueue.h"
#include "application/ProgrammingData.h"
#include "communication/Communication.h"
#include "communication/Modem.h"
#include "engine/Net.h"
#include "memory_image/BlockChain.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "views/MainFrame.h"
#include "views/QtMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_terminated = false;

void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// A terminate or interrupt signal (a session ending, a time limit) closes the program the ordinary
// way, so the settings are still saved at the exit.
void QuitOnTerminationSignals(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        g_terminated = true;
        // A dialog of the start-up would otherwise keep its own loop running.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        }
        // The main window closes as it does for the operator, which closes the installation.
        if (theApp.m_pMainWnd && theApp.m_pMainWnd->isVisible())
            theApp.m_pMainWnd->close();
        QApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The send model answers what the queue, the command record and the document ask of the engine.
void WireSendModel(CNet& net, CSerialComm& serial) {
    g_pNet = &net;
    g_pSerialComm = &serial;
    g_fnNodeExists = [&net](uint8_t n, uint8_t node) { return net.NodeExists(n, node); };
    g_fnBeforeStoreCommand = [&net](uint8_t address) { net.BeforeStoreCommand(address); };
    CCVDoc::Frame().isNetActive = [&net](uint8_t n) { return net.IsNetActive(n); };
    CCVDoc::Frame().clearSendModel = [&net] { net.DeleteAllNodes(); };
    CCVDoc::Frame().addSendModelNode = [&net](uint8_t n, uint8_t node, bool accessEntry, int state) {
        if (net.AddNode(n, node, accessEntry))
            net.GetNode(n, node)->SetState(uint8_t(state));
    };
    CCVDoc::Frame().commandPriorityAccess = [&net] { net.CommandPriorityAccess(0); };
    g_fnQueueSetTimeAllNets = [&net] { net.QueueSetTimeAllNets(); };
    SetProgrammingDataCheck(
        [&net](uint8_t n, uint8_t node) { return net.FindNetWithProgrammingData(n, node) != 0; });
    net.m_fnQueue = []() -> std::optional<CNetCommandQueue> {
        if (!theApp.m_pDocument)
            return std::nullopt;
        return DocumentQueue(*theApp.m_pDocument);
    };
    net.m_fnShowNetworkStatus = [] {
        if (CCVDoc::Frame().showNetworkStatus)
            CCVDoc::Frame().showNetworkStatus();
    };
}

// What the modem link needs of the program: its settings and whether the run is unattended.
class CProgramModemHost : public IModemHost {
public:
    const CDialingSettings& DialingSettings() const override { return theApp.m_acbProgramSetting.m_dialing; }
    bool IsUnattendedRun() const override { return g_bAutoUpdate || g_bAutoTimeSet; }
    // The connection's failure is marked by the communication form once it follows calls.
    void OnCallDisconnected() override {}
};

void UnwireSendModel() {
    g_fnNodeExists = {};
    g_fnBeforeStoreCommand = {};
    CCVDoc::Frame().isNetActive = {};
    CCVDoc::Frame().clearSendModel = {};
    CCVDoc::Frame().commandPriorityAccess = {};
    g_fnQueueSetTimeAllNets = {};
    SetProgrammingDataCheck({});
    CCVDoc::Frame().addSendModelNode = {};
    g_pNet = nullptr;
    g_pSerialComm = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltor"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QuitOnTerminationSignals(app);

    // Without a display nobody could answer a box: the headless service writes it to standard error.
    CQtMessageBoxService qtMessageBoxes;
    if (IsDisplayAvailable())
        SetMessageBoxService(&qtMessageBoxes);

    // The program folder is the current folder: installations, operators and the task log are found there.
    if (EnterProgramFolder().isEmpty()) {
        AfxMessageBox(QStringLiteral("Error in retrieving the current directory."));
        return 1;
    }

    CNet sendModel;
    CSerialComm serialLink;
    WireSendModel(sendModel, serialLink);
    CProgramModemHost modemHost;
    CModem modemLink;
    CModem::SetHost(&modemHost);
    g_pModem = &modemLink;

    int code = 1;
    if (theApp.InitInstance(QApplication::arguments().mid(1)))
        code = g_terminated ? 0 : QApplication::exec();

    if (g_bClassRegistered)
        theApp.SaveProgramSettings();
    theApp.DestroyMainWindow();
    UnwireSendModel();
    g_pModem = nullptr;
    CModem::SetHost(nullptr);
    SetMessageBoxService(nullptr);
    return code;
}
