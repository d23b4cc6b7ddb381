// Starts lumetta detached with the image's absolute path as its one argument: no shell is involved,
// and tests replace the launcher.

#include "setup/ViewerLauncher.h"

#include "application/ViewerSetup.h"

#include <QFileInfo>
#include <QProcess>

namespace {

bool StartDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

ViewerLauncher& Launcher() {
    static ViewerLauncher launcher = StartDetached;
    return launcher;
}

} // namespace

ViewerLauncher SetViewerLauncher(ViewerLauncher launcher) {
    ViewerLauncher previous = Launcher();
    Launcher() = launcher ? std::move(launcher) : ViewerLauncher(StartDetached);
    return previous;
}

bool OpenInViewer(const QString& file) {
    return Launcher()(QFileInfo(ViewerProgramPath()).absoluteFilePath(),
                      {QFileInfo(file).absoluteFilePath()});
}
