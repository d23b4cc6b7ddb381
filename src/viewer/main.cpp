// lumetta's main(): the window program, or with "--install <program folder>" the per-user set-up
// that corvane's first start runs, which needs no display.

#include "DesktopInstall.h"
#include "LMApp.h"
#include "ModuleImage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <string_view>

// "--install <program folder>": the page template and this user's ".cvm" desktop entry. It needs no
// window, so it also runs where no display exists (corvane's first start from a terminal or a task).
static int Install(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QString error;
    if (!InstallLumetta(arguments[2], QCoreApplication::applicationFilePath(), error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// No display in the environment and no platform chosen: Qt would abort on its default platform.
static bool NoDisplayAtAll(int argc, char** argv) {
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

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--install") == 0)
        return Install(argc, argv);
    if (NoDisplayAtAll(argc, argv)) {
        std::fputs("lumetta needs a display (X11 or Wayland).\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();

    SetViewerMessageHandler([](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lumetta"), text, QMessageBox::Ok);
        box.exec();
    });
    CLMApp lumetta;
    if (!lumetta.InitInstance(arguments))
        return lumetta.ExitCode();
    return app.exec();
}
