// corvane's entry point: enters the program folder, wires the program and runs it, interactive or
// as a scheduled run without a display; a scheduled run's exit code says whether it all passed.

#include "corvane/Wiring.h"
#include "views/AppStartup.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/CommandLine.h"
#include "application/RunMarker.h"
#include "application/SingleInstance.h"
#include "application/TaskLog.h"
#include "engine/ScheduledRun.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "views/MainFrame.h"
#include "views/QtMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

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
        CAppStartup::StopRun(RunStop::FromOutside);
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Nothing to show windows on: no display in the environment and no platform chosen. Qt could not
// start on its default platform, so the program runs on the offscreen one.
bool NoDisplayAtAll(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return false;
    }
    return true;
}

QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform warns about every window it cannot size by hints; a run without a display
// shows no window, so those lines are noise in a cron mail or a terminal.
void DropOffscreenNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fputs(qUtf8Printable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

} // namespace

int main(int argc, char** argv) {
    CClock::HoldLocalZone();
    // A scheduled run started by cron or a timer usually has no display: it runs offscreen and shows
    // nothing.
    const bool noDisplay = NoDisplayAtAll(argc, argv);
    if (noDisplay) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        g_previousHandler = qInstallMessageHandler(DropOffscreenNoise);
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltor"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    const CCommandLine cmd = ParseCommandLine(QApplication::arguments().mid(1));
    // An invalid command line still gets its usage text (on standard error); any other interactive
    // start would be a window nobody sees.
    if (noDisplay && !cmd.IsScheduled() && !cmd.m_bInvalid) {
        std::fputs("An interactive corvane needs a display.\n", stderr);
        return 1;
    }
    QuitOnTerminationSignals(app);

    // Without a display nobody could answer a box: the headless service writes it to standard error.
    // Nobody answers a scheduled run's boxes either: each takes its default and goes to the task log.
    CQtMessageBoxService qtMessageBoxes;
    if (IsDisplayAvailable() && !cmd.IsScheduled())
        SetMessageBoxService(&qtMessageBoxes);

    // The program folder is the current folder: installations, operators and the task log are found there.
    // A program folder others can write in is refused, with what is wrong.
    if (QString problem; EnterProgramFolder(&problem).isEmpty()) {
        AfxMessageBox(problem.isEmpty() ? QStringLiteral("Error in retrieving the current directory.")
                                        : problem);
        return 1;
    }

    WireCorvane();
    int code = 1;
    if (CAppStartup::InitInstance(QApplication::arguments().mid(1)))
        code = g_terminated ? 0 : QApplication::exec();
    else if (theApp.m_bCloseRequested)
        std::fputs("Corvane was closed by a scheduled run before its start-up ended.\n", stderr);

    // After a fatal open error another program may own the installation: it keeps its settings.
    if (g_bClassRegistered && !g_bFatalOpenError)
        theApp.SaveProgramSettings();
    // The instance lock and socket stay to the very end: a scheduled start waiting for this program
    // to close goes on only once nothing of it is left to write.
    const std::unique_ptr<CSingleInstance> instance(std::exchange(theApp.m_pInstance, nullptr));
    CAppStartup::DestroyMainWindow();
    // A scheduled run ends its lines in the task log and tells cron or the timer whether it all
    // passed: a failed network or backup exits non-zero.
    if (IsScheduledRun()) {
        if (!theApp.m_bTaskLogStarted || !EndTaskLog(theApp.m_strLogInstallationName))
            code = 1;
        else if (code == 0)
            code = ScheduledRunExitCode();
        // The run has ended and said so: it is no longer in progress.
        RemoveRunMarker();
        // Cron mails what goes to standard error: a run that could not write its log says so there.
        if (const QString failure = TaskLogFailure(); !failure.isEmpty()) {
            std::fprintf(stderr, "Corvane could not write its task log %s\n", qUtf8Printable(failure));
            code = 1;
        }
    }
    SetMessageBoxService(nullptr);
    return code;
}
