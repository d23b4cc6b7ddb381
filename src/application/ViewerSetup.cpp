// Running "lumetta --install" while the program folder lacks the viewer's page template; corvane
// shares no code with the viewer.

#include "application/ViewerSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString ViewerProgramPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumetta"));
}

// An existing template counts as success without starting the viewer, so repeated calls cost one
// file check.
bool InstallViewerFiles(const QString& programFolder, const QString& viewerPath) {
    if (QFileInfo::exists(QDir(programFolder).filePath(QStringLiteral("HTML/Lumetta.htm"))))
        return true;
    const QFileInfo viewer(viewerPath);
    if (!viewer.isFile() || !viewer.isExecutable())
        return false;
    QProcess process;
    // Absolute, so the working directory set below cannot change which file a relative viewerPath
    // names.
    process.setProgram(viewer.absoluteFilePath());
    process.setArguments({QStringLiteral("--install"), programFolder});
    process.setWorkingDirectory(programFolder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    // Also false when the viewer never started. After a 30-second overrun, the second wait lets
    // the killed process end before its QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // The exit code means something only after a normal exit, not a crash.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
