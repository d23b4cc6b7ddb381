#include "DesktopInstall.h"
#include "LMApp.h"
#include "ModuleImage.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();

    // "--install <program folder>": the page template and this user's ".cvm" desktop entry.
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--install")) {
        QString error;
        if (!InstallLumetta(arguments[2], QApplication::applicationFilePath(), error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }

    SetViewerMessageHandler([](const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lumetta"), text, QMessageBox::Ok);
        box.exec();
    });
    CLMApp lumetta;
    if (!lumetta.InitInstance(arguments))
        return 0;
    return app.exec();
}
