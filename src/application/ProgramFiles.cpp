#include "application/ProgramFiles.h"

#include "application/CVApp.h"
#include "database/DatabaseException.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "database/SetUsers2.h"
#include "memory_image/TKMemory.h"
#include "memory_image/TKPageFile.h"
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
                            const QString& controllerPassword, const std::function<bool(const QDir&)>& fill) {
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
    if (fill && !fill(dir))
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

namespace {
// Network A on COM1 with two controllers and a few cardholders, so that the first Program has
// something to send (scripts/run.sh plays the controllers with tksim).
bool FillDemoInstallation(const QDir& dir) {
    const QString database = dir.filePath(QStringLiteral("Database"));
    try {
        CSetTKNetworks nets;
        nets.m_strFolder = database;
        nets.Open();
        if (!nets.FindFirst(Crit("Net") == 1))
            return false;
        nets.Edit();
        nets.m_Active = true;
        nets.m_ConnectUsing = 1;
        nets.Update();
        const qint32 nodeId = nets.m_NodeID;
        nets.Close();

        CSetTarviks2 controllers;
        controllers.m_strFolder = database;
        controllers.Open();
        const char* names[] = {"Main entrance", "Garage gate"};
        for (uint8_t node = 1; node <= 2; ++node) {
            controllers.AddNew();
            controllers.m_NodeID = nodeId;
            controllers.m_NetAddress = 1;
            controllers.m_NodeAddress = node;
            controllers.m_TarvikName = QString::fromLatin1(names[node - 1]);
            controllers.Update();
            controllers.SetBookmark(controllers.GetLastModifiedBookmark());
            controllers.Edit();
            controllers.m_FileName = QStringLiteral("Tarvik%1.dat").arg(controllers.m_TarvikID);
            controllers.Update();
            CTKPageFile image;
            if (!image.OpenImage(dir.filePath(QStringLiteral("Tarviks/") + controllers.m_FileName), true,
                                 TK_SIZE_128K, uint8_t(0x10 | node), "1.0"))
                return false;
        }
        controllers.Close();

        CSetUsers2 users;
        users.m_strFolder = database;
        users.Open();
        const char* people[][2] = {{"Ada", "Marsh"}, {"Ben", "Okafor"}, {"Clara", "Weiss"}, {"Dev", "Rao"}};
        for (const auto& person : people) {
            users.AddNew();
            users.m_FirstName = QString::fromLatin1(person[0]);
            users.m_LastName = QString::fromLatin1(person[1]);
            users.Update();
        }
        users.Close();
    } catch (const CDatabaseException&) {
        return false;
    }
    return true;
}
} // namespace

bool EnsureDemoInstallation(const QString& installationsFolder, const QString& controllerPassword) {
    const QString name = QString::fromLatin1(DEMO_INSTALLATION_NAME);
    const QString folder = QDir(installationsFolder).filePath(name);
    if (QFileInfo::exists(folder))
        return true;
    return WriteEmptyInstallation(folder, name + QStringLiteral(".cvi"), name, controllerPassword,
                                  FillDemoInstallation);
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
