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

QString EnterProgramFolder() {
    const QString folder = ProgramFolderPath();
    // Installations hold controller passwords: new folders are for their owner only, whatever the
    // umask.
    if (!MakeOwnerFolders(folder))
        return QString();
    MakeOwnerFolders(folder + QStringLiteral("/Installations"));
    MakeOwnerFolders(folder + QStringLiteral("/Backups"));
    if (!QDir::setCurrent(folder))
        return QString();
    return QDir::currentPath();
}
