// Finds the program folder and enters it at start-up; a new one is its owner's only, since the
// installations it holds keep controller passwords.

#include "platform/ProgramFolder.h"

#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ProgramFolderPath() {
    QString home = qEnvironmentVariable("CORVANE_HOME");
    if (home.isEmpty())
        home = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir::cleanPath(QDir(home).absolutePath());
}

QString EnterProgramFolder(QString* problem) {
    const QString folder = ProgramFolderPath();
    // Installations hold controller passwords: new folders are for their owner only, whatever the
    // umask. A folder someone else can write in is refused, not repaired: what they left there
    // (a link, a FIFO, a marker) would be taken for the program's own.
    auto refused = [&](const QString& path) {
        const QString why = SharedFolderProblem(path);
        if (problem)
            *problem = why;
        return !why.isEmpty();
    };
    if (refused(folder) || !MakeOwnerFolders(folder))
        return QString();
    for (const QString& sub : {QStringLiteral("/Installations"), QStringLiteral("/Backups")}) {
        MakeOwnerFolders(folder + sub);
        if (refused(folder + sub))
            return QString();
    }
    if (!QDir::setCurrent(folder))
        return QString();
    return QDir::currentPath();
}
