// Finds the program folder and enters it at start-up; a new one is its owner's only, since the
// installations it holds keep controller passwords.

#include "platform/ProgramFolder.h"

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
    QDir dir;
    // Installations hold controller passwords: a new program folder is for its owner only.
    if (!dir.exists(folder) && (!dir.mkpath(QFileInfo(folder).path()) ||
                                !dir.mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        return QString();
    dir.mkpath(folder + QStringLiteral("/Installations"));
    dir.mkpath(folder + QStringLiteral("/Backups"));
    if (!QDir::setCurrent(folder))
        return QString();
    return QDir::currentPath();
}
