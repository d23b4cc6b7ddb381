#include "application/ProgramFiles.h"

#include "application/CVApp.h"
#include "database/DatabaseException.h"
#include "database/NewInstallationDatabases.h"
#include "memory_image/TKMemory.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>

namespace {
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}

bool WriteEmptyInstallation(const QString& folder, const QString& cviName, const QString& installationName,
                            const QString& controllerPassword) {
    const QFileInfo target(folder);
    if (target.exists())
        return false;
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    // Built aside, so that a start interrupted half-way leaves no half installation behind.
    QTemporaryDir work(QDir(parent).filePath(QStringLiteral(".new-installation-XXXXXX")));
    if (!work.isValid())
        return false;
    const QDir dir(work.path());
    try {
        CreateNewInstallationDatabases(dir.filePath(QStringLiteral("Database")), controllerPassword);
    } catch (const CDatabaseException&) {
        return false;
    }
    if (!dir.mkdir(QStringLiteral("Tarviks"), kOwnerFolder) ||
        !WriteDefaultGlobalSettings(dir.filePath(QStringLiteral("Tarviks/GlobalSettings.dat"))))
        return false;
    QFile::setPermissions(dir.filePath(QStringLiteral("Tarviks/GlobalSettings.dat")),
                          QFile::ReadOwner | QFile::WriteOwner);
    CIniFile ini(dir.filePath(cviName));
    if (!ini.WriteString(QStringLiteral("Installation Settings"), QStringLiteral("Installation Name"),
                         installationName))
        return false;
    QFile::setPermissions(work.path(), kOwnerFolder);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(work.path()).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), error);
    if (error)
        return false;
    work.setAutoRemove(false);
    return true;
}

bool EnsureNewInstallationTemplate(const QString& programFolder, const QString& controllerPassword) {
    const QString folder = QDir(programFolder).filePath(QStringLiteral("New Installation"));
    if (QFileInfo::exists(folder))
        return true;
    return WriteEmptyInstallation(folder, QStringLiteral("New installation.cvi"),
                                  QStringLiteral("New installation"), controllerPassword);
}

bool EnsureDemoInstallation(const QString& installationsFolder, const QString& controllerPassword) {
    const QString name = QString::fromLatin1(DEMO_INSTALLATION_NAME);
    const QString folder = QDir(installationsFolder).filePath(name);
    if (QFileInfo::exists(folder))
        return true;
    return WriteEmptyInstallation(folder, name + QStringLiteral(".cvi"), name, controllerPassword);
}

void EnsureProgramFiles() {
    const CProgramSetting& settings = theApp.m_acbProgramSetting;
    const QString password = settings.m_strDefaultControllerPassword;
    EnsureNewInstallationTemplate(theApp.m_strProgramFolder, password);
    if (settings.m_nFirstLaunch >= 1) {
        QString installations = settings.m_strInstallationsFolder;
        if (installations.isEmpty())
            installations = QDir(theApp.m_strProgramFolder).filePath(QStringLiteral("Installations"));
        EnsureDemoInstallation(installations, password);
    }
}
