// Writing an empty installation, the new-installation template and the demonstration installation,
// each built beside its place and renamed in only when complete.

#include "application/ProgramFiles.h"

#include "application/CVApp.h"
#include "application/MediaBlocks.h"
#include "database/DatabaseException.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetCards.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "database/SetUserGroups.h"
#include "database/SetUsers2.h"
#include "memory_image/TKMemory.h"
#include "memory_image/TKNodeSettingsMemory.h"
#include "platform/IniFile.h"
#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <vector>

namespace {
// The execute bit is what lets the owner enter a folder; group and others get nothing.
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}

// Each step works inside a temporary folder, so any early return leaves the cleaning up to that
// folder's destructor. The caller gets a plain false and cannot tell which step failed.
bool WriteEmptyInstallation(const QString& folder, const QString& cviName, const QString& installationName,
                            const QString& controllerPassword, const std::function<bool(const QDir&)>& fill) {
    const QFileInfo target(folder);
    // Needed although the rename comes last: on POSIX a folder can be renamed over an existing
    // empty folder, which would silently replace it.
    if (target.exists())
        return false;
    // The temporary folder is made in the target's own parent because a rename cannot move a
    // folder to another file system.
    const QString parent = target.absolutePath();
    if (!MakeOwnerFolders(parent))
        return false;
    // Built aside, so that a start interrupted half-way leaves no half installation behind.
    QTemporaryDir work(QDir(parent).filePath(QStringLiteral(".new-installation-XXXXXX")));
    if (!work.isValid())
        return false;
    const QDir dir(work.path());
    try {
        // The subfolder name is shared knowledge: a fill function opens its tables under the same
        // "Database".
        CreateNewInstallationDatabases(dir.filePath(QStringLiteral("Database")), controllerPassword);
    } catch (const CDatabaseException&) {
        return false;
    }
    // The order matters, as the settings file can only be written once its folder exists.
    if (!dir.mkdir(QStringLiteral("Tarviks"), kOwnerFolder) ||
        !WriteDefaultGlobalSettings(dir.filePath(QStringLiteral("Tarviks/GlobalSettings.dat"))))
        return false;
    QFile::setPermissions(dir.filePath(QStringLiteral("Tarviks/GlobalSettings.dat")),
                          QFile::ReadOwner | QFile::WriteOwner);
    // The installation file lies at the top of the folder. A fill that adds keys must open it by
    // this same cviName.
    CIniFile ini(dir.filePath(cviName));
    if (!ini.WriteString(QStringLiteral("Installation Settings"), QStringLiteral("Installation Name"),
                         installationName))
        return false;
    // An empty function tests as false and is skipped. A given one runs after the databases and
    // the installation file exist. It gets the temporary path, which is gone after the rename, so
    // it must not keep it.
    if (fill && !fill(dir))
        return false;
    // Set before the rename, so the folder does not appear under its final name with other
    // permissions.
    QFile::setPermissions(work.path(), kOwnerFolder);
    std::error_code error;
    // With the error_code argument a failed rename is answered through error instead of an
    // exception, and the temporary folder is then removed as usual.
    std::filesystem::rename(QFile::encodeName(work.path()).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), error);
    if (error)
        return false;
    // The content now lives under the final name, so the destructor has nothing left to remove.
    // Turned off any earlier, a failed step would leave its remains behind.
    work.setAutoRemove(false);
    return true;
}

// An existing folder counts as done whatever it holds, so a template made earlier keeps its
// content and its password even when controllerPassword has changed since.
bool EnsureNewInstallationTemplate(const QString& programFolder, const QString& controllerPassword) {
    const QString folder = QDir(programFolder).filePath(QStringLiteral("New Installation"));
    if (QFileInfo::exists(folder))
        return true;
    return WriteEmptyInstallation(folder, QStringLiteral("New installation.cvi"),
                                  QStringLiteral("New installation"), controllerPassword);
}

namespace {
// Both ends are included: 1001 to 1010 makes ten cards.
constexpr int kDemoCardFirst = 1001;
constexpr int kDemoCardLast = 1010;

// Network A on COM1 with two controllers, a cardholder set of four active cardholders who never
// expire, and a card block whose first cards they hold: what an operator would have after learning
// the controllers and entering the people, so that the first Program has something to send
// (scripts/run.sh plays the controllers with tksim).
bool FillDemoInstallation(const QDir& dir) {
    const QString name = QString::fromLatin1(DEMO_INSTALLATION_NAME);
    const QString database = dir.filePath(QStringLiteral("Database"));
    int usedPages = 0;
    try {
        CSetTKNetworks nets;
        nets.m_strFolder = database;
        nets.Open();
        // The row of network 1 is expected from the database creation and is only edited here.
        // Without it the whole demonstration installation is given up.
        if (!nets.FindFirst(Crit("Net") == 1))
            return false;
        nets.Edit();
        nets.m_Active = true;
        nets.m_ConnectUsing = 1;
        nets.Update();
        // Read before the set closes: the id ties the controller rows to this network, and the
        // password goes into the first image below.
        const qint32 nodeId = nets.m_NodeID;
        const QString networkPassword = nets.m_Password;
        nets.Close();

        // As learning each controller writes its row and its image.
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
            controllers.m_RelayAName = QStringLiteral("Access_A");
            controllers.m_RelayBName = QStringLiteral("Access_B");
            controllers.m_RelayCName = QStringLiteral("Access_C");
            controllers.m_RelayDName = QStringLiteral("Access_D");
            controllers.m_SubsetA = true;
            controllers.Update();
            // The file name contains the row's own TarvikID, so the row is stored first, selected
            // again by its bookmark and then edited a second time. An id of 1 gives "Tarvik1.dat".
            controllers.SetBookmark(controllers.GetLastModifiedBookmark());
            controllers.Edit();
            controllers.m_FileName = QStringLiteral("Tarvik%1.dat").arg(controllers.m_TarvikID);
            controllers.Update();
            controllers.SetBookmark(controllers.GetLastModifiedBookmark());
            CTKNodeSettingsMemory image;
            // The address byte holds the network in the high four bits and the node in the low
            // four: node 2 on network 1 gives 0x12.
            if (!image.OpenImage(dir.filePath(QStringLiteral("Tarviks/") + controllers.m_FileName), true,
                                 TK_SIZE_128K, uint8_t(0x10 | node), "1.0"))
                return false;
            // Only the image of node 1 is given the network's password. The copy is needed because
            // the call takes a pointer to a changeable string.
            if (node == 1) {
                QString password = networkPassword;
                image.GetSetRemoteAccessPassword(&password, false);
            }
            QString text = controllers.m_TarvikName;
            image.GetSetName(&text, 1, false);
            const QString channels[] = {controllers.m_RelayAName, controllers.m_RelayBName,
                                        controllers.m_RelayCName, controllers.m_RelayDName};
            // Names 4 to 7 are the four relays A to D; name 1 is the controller's and name 0 the
            // installation's.
            for (int channel = 0; channel < 4; ++channel) {
                text = channels[channel];
                image.GetSetName(&text, 4 + channel, false);
            }
            text = name;
            image.GetSetName(&text, 0, false);
            int address = node;
            image.GetSetNetworkAddress(&address, false);
            if (!image.SaveHeader(&image.m_file))
                return false;
            image.m_file.close();
        }
        controllers.Close();

        CSetUserGroups2 sets;
        sets.m_strFolder = database;
        sets.Open();
        sets.AddNew();
        sets.m_UserGroupeName = QStringLiteral("Staff");
        sets.Update();
        sets.SetBookmark(sets.GetLastModifiedBookmark());
        // Every cardholder below refers to the set by this id.
        const qint32 staff = sets.m_UserGroupeID;
        sets.Close();

        CSetUsers2 users;
        users.m_strFolder = database;
        users.Open();
        const char* people[][2] = {{"Ada", "Marsh"}, {"Ben", "Okafor"}, {"Clara", "Weiss"}, {"Dev", "Rao"}};
        // Kept in the order of the people, since the cards are handed out by position.
        std::vector<qint32> holders;
        for (const auto& person : people) {
            users.AddNew();
            users.m_UserGroupeID = staff;
            users.m_FirstName = QString::fromLatin1(person[0]);
            users.m_LastName = QString::fromLatin1(person[1]);
            users.m_Active = true;
            users.m_NeverExpiers = true;
            // Set before any card exists, so it holds true only while the card range has at least
            // as many numbers as there are people.
            users.m_GotCards = true;
            users.Update();
            users.SetBookmark(users.GetLastModifiedBookmark());
            holders.push_back(users.m_UserID);
        }
        users.Close();

        CSetCardBlocks blocks;
        blocks.m_strFolder = database;
        blocks.Open();
        blocks.AddNew();
        blocks.m_BlockBegin = kDemoCardFirst;
        blocks.m_BlockEnd = kDemoCardLast;
        blocks.m_BlockName = QStringLiteral("[01] Staff cards");
        blocks.Update();
        blocks.Close();
        // The pages are counted for the whole block, including the cards nobody holds yet.
        usedPages += PagesForRange(kDemoCardFirst, kDemoCardLast);

        // Unassigned cards are suspended, as a new block leaves them; each cardholder holds one.
        CSetCards cards;
        cards.m_strFolder = database;
        cards.Open();
        for (int number = kDemoCardFirst; number <= kDemoCardLast; ++number) {
            // Position in the block, counted from 0: card 1004 gives 3 and goes to the fourth
            // cardholder, while card 1005 gives 4, which is past the last one, so it gets user 0
            // and is suspended.
            const size_t k = size_t(number - kDemoCardFirst);
            cards.AddNew();
            cards.m_IDNumber = number;
            cards.m_UserID = k < holders.size() ? holders[k] : 0;
            cards.m_Suspended = k >= holders.size();
            cards.Update();
        }
        cards.Close();
    } catch (const CDatabaseException&) {
        // Rows and images written so far need no undoing, because the caller drops the whole
        // temporary folder.
        return false;
    }
    // The memory figures the new-controller wizard and the card block view would have left.
    CIniFile ini(dir.filePath(name + QStringLiteral(".cvi")));
    const QString section = QStringLiteral("Installation Settings");
    const int moduleKB = int(TKCreatableMemorySize(TK_SIZE_128K) / 1024);
    return ini.WriteInt(section, QStringLiteral("Smallest Memory Module"), moduleKB - 2) &&
           ini.WriteInt(section, QStringLiteral("Pages Used Since Last Programming of the Network"),
                        usedPages);
}
} // namespace

bool EnsureDemoInstallation(const QString& installationsFolder, const QString& controllerPassword,
                            bool* written) {
    const QString name = QString::fromLatin1(DEMO_INSTALLATION_NAME);
    const QString folder = QDir(installationsFolder).filePath(name);
    // Cleared before the first return, so a true answer with written still false means the
    // installation was already there.
    if (written)
        *written = false;
    if (QFileInfo::exists(folder))
        return true;
    // The demonstration data is added while the folder is still temporary, so a failure in it
    // leaves no empty installation under the demonstration name.
    const bool made = WriteEmptyInstallation(folder, name + QStringLiteral(".cvi"), name, controllerPassword,
                                             FillDemoInstallation);
    if (written)
        *written = made;
    return made;
}

// Neither result stops the start: a template that cannot be written is passed over. An empty
// answer can mean a later launch, an installation already present or a failed write.
QString EnsureProgramFiles() {
    const CProgramSetting& settings = theApp.m_acbProgramSetting;
    const QString password = settings.m_strDefaultControllerPassword;
    EnsureNewInstallationTemplate(theApp.m_strProgramFolder, password);
    if (settings.m_nFirstLaunch < 1)
        return QString();
    QString installations = settings.m_strInstallationsFolder;
    if (installations.isEmpty())
        installations = QDir(theApp.m_strProgramFolder).filePath(QStringLiteral("Installations"));
    bool written = false;
    EnsureDemoInstallation(installations, password, &written);
    // Must join folder and name just as EnsureDemoInstallation does, or the caller would be sent
    // to another place.
    return written ? QDir(installations).filePath(QString::fromLatin1(DEMO_INSTALLATION_NAME)) : QString();
}
