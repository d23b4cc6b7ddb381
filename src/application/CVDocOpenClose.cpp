// Opening, saving and closing an installation: its recordsets, queue, installation file keys and
// the send model's nodes. An open that fails leaves nothing open.

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DaylightSaving.h"
#include "application/InstallationEntry.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "communication/CommCommand.h"
#include "communication/NetStates.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/PhoneDirectory.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <new>

namespace {
const QString kSection = QStringLiteral("Installation Settings");
// Labels and the installation name are cut to this many characters when they are read.
constexpr int kKeyTextLength = 49;
constexpr char kDataKey[] = "Data To Program To Network";
// InstallationKeys puts the four user type labels at 0 to 3 and the smallest memory module at 4,
// so the flag is at 5. A key added in front of it there moves this number too.
constexpr qsizetype kDataKeyIndex = 5; // in CCVDoc::InstallationKeys
constexpr qint64 kCompactQueueAbove = 1024000;
constexpr qint64 kCompactScratchAbove = 512000;

// The document whose installation is open: the image and directory code work for it.
CCVDoc* g_pHookOwner = nullptr;

// The controller images, downloaded memories and last-programmed copies hold the controllers'
// passwords: files an earlier version left readable to others are made their owner's alone.
void RestrictControllerFiles(const CCVDoc& doc) {
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const auto kind : {PATH_TARVIKS, PATH_LAST_PROGRAMMED}) {
        const QDir folder(CDatabaseFile::ResolveCase(doc.BuildPath(kind, QString())));
        // Links are left out, so the permissions of a file elsewhere that a link points to are not
        // changed.
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            if (file.permissions() & others)
                QFile::setPermissions(file.filePath(), file.permissions() & ~others);
    }
}

} // namespace

// Answers the document that last began an open, even if that open failed or the installation has
// since been closed. It is null before the first open and after ReleaseDocumentHooks has run for
// that document.
CCVDoc* GetOpenDoc() {
    return g_pHookOwner;
}

// Walks the shared controller recordset and builds a path for each row that has a file name. After
// a database error the paths gathered so far are still returned, so a short list does not prove
// that there are few controllers.
QStringList CCVDoc::ControllerImagePaths() {
    QStringList paths;
    CSetTarviks2& set = g_setTarviks2;
    if (!set.IsOpen())
        return paths;
    try {
        // A bookmark is taken only on a real row. If the recordset stood before the first or after
        // the last row, the walk leaves it at the end.
        const bool onRow = !set.IsBOF() && !set.IsEOF();
        const CBookmark mark = onRow ? set.GetBookmark() : 0;
        // Both ends at once means an empty table, where there is no first row to move to.
        if (!(set.IsBOF() && set.IsEOF())) {
            for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
                const QString name = set.GetFileName();
                if (!name.isEmpty())
                    paths << BuildPath(PATH_TARVIKS, name);
            }
        }
        // Other code reads fields of the current row of this same recordset, so the walk must put
        // the row back.
        if (onRow)
            set.SetBookmark(mark);
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
    return paths;
}

// Makes an installation by copying the template folder, renaming the entry in it and then opening
// it like an existing one. The questions and the name check come first, so a cancel or a bad name
// leaves the open installation, the network states and the disk as they were.
bool CCVDoc::OnNewDocument() {
    if (!DocumentHost().GoOfflinePrompt(true, true))
        return false;
    QString name;
    if (!DocumentHost().AskNewInstallationName(name))
        return false;
    // The name becomes a folder and a file name: nothing that leads elsewhere.
    if (!IsValidInstallationName(name))
        return false;
    ResetNetworkStates();

    const QString target = BuildPath(PATH_INSTALLATIONS, name);
    // Copying the template into an existing installation would overwrite its databases.
    if (QFileInfo::exists(target)) {
        AfxMessageBox(QString::asprintf("An installation named %s already exists.", qUtf8Printable(name)),
                      MB_ICONEXCLAMATION);
        return false;
    }
    if (!CopyInstallationFolder(BuildPath(PATH_NEW_INSTALLATION, QString()), target))
        return false;
    // The copied folder still holds the installation file under the template's name. Both renames
    // come before the open, which takes its path from the renamed entry.
    CInstallationEntry entry(QDir(target).filePath(QStringLiteral("New installation.cvi")));
    entry.Rename(name);
    entry.RenameFile(name);
    return OnOpenDocument(entry.GetPath());
}

// The old installation is saved and closed before Serialize, because Serialize replaces the
// installation folder from which paths are built. In the other order the old data would be written
// into the new folder.
bool CCVDoc::OnOpenDocument(const QString& path) {
    if (m_bInstallationOpen) {
        // Saving ends with the installation open again, so a separate close has to follow.
        OnSaveDocument(m_strPathName);
        OpenCloseInstallation(false, 0);
        m_bInstallationOpen = false;
    }
    // Only checks that the file can be read and takes the title and folder from its path. The keys
    // are read later, in ReadInstallationKeys, which needs m_strPathName to be set.
    if (!Serialize(path))
        return false;
    m_strPathName = QFileInfo(path).absoluteFilePath();
    DocumentHost().AddToRecentFiles(m_strPathName);
    // The folders must exist before the databases and images in them are opened.
    CreateInstallationFolders();
    RestrictControllerFiles(*this);
    if (!OpenCloseInstallation(true, 1))
        return false;
    // The name is known only now, since the open has just read it from the installation file.
    m_strTitle = m_strInstallationName;
    m_bInstallationOpen = true;
    return true;
}

// Saves by closing and reopening: CloseInstallation does the writing, and the second call brings
// the recordsets back. The path argument is not used.
bool CCVDoc::OnSaveDocument(const QString& /*path*/) {
    // Nothing to write back while no installation is open (also after an open that failed).
    if (!m_bInstallationOpen)
        return true;
    // A file that could not be written is reported, and so is the failure.
    const bool saved = OpenCloseInstallation(false, 0);
    // After a fatal open error no reopening is tried. In either case the flag goes down, so later
    // saves and closes do not write to an installation that is not open.
    if (g_bFatalOpenError || !OpenCloseInstallation(true, 0))
        m_bInstallationOpen = false;
    // Tells whether the writing worked, even if the reopening after it failed.
    return saved;
}

// OnSaveDocument writes and reopens, so a last close is needed, unless the reopening failed and
// has already cleared the flag.
void CCVDoc::OnCloseDocument() {
    if (m_bInstallationOpen) {
        OnSaveDocument(m_strPathName);
        if (m_bInstallationOpen && !g_bFatalOpenError)
            OpenCloseInstallation(false, 0);
    }
    m_bInstallationOpen = false;
}

// The one place where database and memory errors of opening and closing are caught. An open that
// threw is undone here; OpenInstallation undoes the failures it notices itself before it returns
// false. nMode matters only for opening.
bool CCVDoc::OpenCloseInstallation(bool bOpen, int nMode) {
    try {
        if (bOpen)
            return OpenInstallation(nMode);
        return CloseInstallation();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    }
    if (bOpen)
        CloseAfterFailedOpen();
    return false;
}

// Steps run in a fixed order: databases, keys, recordsets and settings, then the send model and
// the queue, which read what the earlier steps loaded. Both flags start cleared, as a raised
// m_bOpenFailed would make LoadSaveGlobalSettings refuse, and m_bKeysRead may be set only once
// there are keys to write back.
bool CCVDoc::OpenInstallation(int nMode) {
    m_bOpenFailed = false;
    m_bKeysRead = false;
    g_pHookOwner = this;
    // Both hooks hold this document's address, so ReleaseDocumentHooks must take them away before
    // the document is destroyed.
    GlobalDirectoryTables().m_directorySize = [this] { return GetDirectorySize(); };
    GlobalDirectoryTables().m_prepareTables = [this](std::optional<std::vector<TKDirectoryRow>>& held) {
        return PrepareDirectoryBuild(held);
    };

    // 1-2: the working databases.
    ResetProgramTarget();
    // Mode 1 is a real open, mode 0 the reopening after a save. The flag covers just the three
    // preparations below.
    m_bReportOpenErrors = nMode == 1;
    // The first preparation that fails stops the ones after it.
    const bool prepared =
        PrepareCardholderDatabase() && PrepareControllerDatabase() && PrepareDirectoryDatabase();
    m_bReportOpenErrors = false;
    if (!prepared) {
        m_bOpenFailed = true;
        CloseAfterFailedOpen();
        return false;
    }

    // 3: the scratch directory is only compacted here; it is opened when a directory is built.
    const QString databaseFolder = BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));
    if (!g_setTempPhoneEntries.IsOpen()) {
        g_setTempPhoneEntries.m_strFolder = databaseFolder;
        const QString scratch =
            CDatabaseFile::ResolveCase(BuildPath(PATH_DATABASE, QStringLiteral("EntryNumbersTemp.mdb")));
        // A negative answer is a failed compaction. It is reported, but the open goes on, since
        // the scratch table is not needed yet.
        if (CompactIfAbove(QStringLiteral("EntryNumbersTemp.mdb"), kCompactScratchAbove) < 0)
            AfxMessageBox(QString::asprintf("Unable to open %s", qUtf8Printable(scratch)),
                          MB_ICONEXCLAMATION);
    }

    // 4-5
    CloseIfOpen({&m_setUsers, &m_setTarviks});
    // Comes before the settings are loaded, and a close can write the keys back only after this
    // has run.
    ReadInstallationKeys();

    // 6-8
    if (!OpenNetCommands() || !OpenInstallationRecordsets() || !LoadSaveGlobalSettings(true, true)) {
        CloseAfterFailedOpen();
        return false;
    }

    // 9-10
    FillSendModel();
    // One silent node is enough, and the status is shown once however many there are.
    bool notResponding = false;
    for (const auto& net : m_anModelNodeState)
        for (int state : net)
            notResponding = notResponding || state == NODE_STATE_NOT_RESPONDING;
    if (notResponding)
        DocumentHost().ShowNetworkStatus();

    // A crash while queueing may have left rows without files or files without rows.
    RecoverNetCommands(*this);

    // 11
    m_nNetCommandCount = 0;
    // Counted after the recovery, which may have changed the queue. A negative count is taken as
    // 0.
    if (m_setNetCommands.IsOpen() && !IsNetCommandQueueEmpty()) {
        m_setNetCommands.MoveLast();
        m_nNetCommandCount = std::max(0, m_setNetCommands.GetRecordCount());
    }
    return true;
}

// Returns at once when the queue is already open. Otherwise the file is compacted before Open,
// while this recordset does not hold it.
bool CCVDoc::OpenNetCommands() {
    if (m_setNetCommands.IsOpen())
        return true;
    const QString folder = BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));
    m_setNetCommands.m_strFolder = folder;
    CompactIfAbove(QStringLiteral("NetCommands.mdb"), kCompactQueueAbove);
    try {
        m_setNetCommands.Open();
    } catch (const CDatabaseException& e) {
        AfxMessageBox(QString::asprintf("%s\n\nThe path is %s",
                                        "DATABASE ERROR: Unable to open the NetCommands.mdb file.",
                                        qUtf8Printable(folder)),
                      MB_ICONEXCLAMATION);
        e.ReportError();
        return false;
    }
    // The index is a matter of the table, so it can be ensured only once the queue is open.
    DocumentQueue(*this).EnsureNodeIndex();
    return true;
}

bool CCVDoc::OpenInstallationRecordsets() {
    OpenGlobalRecordsets(BuildPath(PATH_INSTALLATION, QStringLiteral("Database")));
    // OpenGlobalRecordsets gives no answer that is used here, so success is asked for separately.
    if (!GlobalRecordsetsOpen())
        return false;
    // The clock's daylight-saving watch starts from this installation's networks as they are now,
    // so opening another installation is not taken for a change of daylight saving time.
    UpdateDaylightSavingStates(g_setTKNetworks, theApp.m_abDaylightSaving, CClock::Now().toSecsSinceEpoch());
    return true;
}

// The flags are set before anything is closed: m_bOpenFailed makes LoadSaveGlobalSettings refuse,
// and a cleared m_bKeysRead stops the keys from being written.
void CCVDoc::CloseAfterFailedOpen() {
    // Nothing of a half-opened installation stays open, and nothing is written back to it.
    m_bOpenFailed = true;
    m_bKeysRead = false;
    m_bReportOpenErrors = false;
    try {
        CloseIfOpen({&m_setNetCommands, &m_setUsers, &m_setTarviks});
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    CloseGlobalRecordsets(true, g_bFatalOpenError ? nullptr : &m_setUsers);
}

// Settings go first, because saving them still uses the validation-group recordset that is closed
// further down. Keys go last, because saving settings can still change the data-to-program flag,
// which is one of them.
bool CCVDoc::CloseInstallation() {
    ResetProgramTarget();
    DocumentHost().ClearSendModel();
    // Only a settings file that was loaded is written back; a write that failed has been reported.
    const bool loaded = !m_bOpenFailed && m_globalSettings.m_memorySize != 0;
    // The save runs in any case; its false answer counts as a failure only if there was a loaded
    // file to write. Changes are saved without asking.
    bool saved = LoadSaveGlobalSettings(false, false) || !loaded;
    try {
        if (m_setNetCommands.IsOpen())
            m_setNetCommands.Close();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    CloseInstallationRecordsets();
    // A scratch table that cannot be emptied must not cost the installation file its keys.
    if (m_bKeysRead) {
        // The write stands in front of the "and", so the keys are written even when the settings
        // have already failed.
        saved = WriteInstallationKeys() && saved;
        m_bKeysRead = false;
    }
    return saved;
}

bool CCVDoc::CloseInstallationRecordsets() {
    try {
        // The scratch table is normally closed at this point and has to be open to be emptied.
        if (!g_setTempPhoneEntries.IsOpen()) {
            g_setTempPhoneEntries.m_strFolder = BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));
            g_setTempPhoneEntries.Open();
            g_setTempPhoneEntries.Requery();
        }
        ClearTempDirectory();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    CloseGlobalRecordsets(true, g_bFatalOpenError ? nullptr : &m_setUsers);
    return true;
}

// Missing keys get defaults: -1 for the smallest module, which makes GetFreePages answer 0, data
// to program set, and no used pages.
void CCVDoc::ReadInstallationKeys() {
    const CIniFile ini(m_strPathName);
    for (int i = 0; i < 4; ++i)
        m_astrUserTypeLabel[size_t(i)] =
            ini.GetString(kSection, QStringLiteral("UserTpyeLabel%1").arg(i + 1)).left(kKeyTextLength);
    m_nSmallestEE = ini.GetInt(kSection, QStringLiteral("Smallest Memory Module"), -1);
    m_bDataToProgram = ini.GetInt(kSection, QStringLiteral("Data To Program To Network"), 1) != 0;
    m_nUsedPages =
        ini.GetInt(kSection, QStringLiteral("Pages Used Since Last Programming of the Network"), 0);
    // The path serves as default, so a result equal to it means there is no name key. Only a real
    // name is cut; a path stays whole.
    const QString name = ini.GetString(kSection, QStringLiteral("Installation Name"), m_strPathName);
    m_strInstallationName = name == m_strPathName ? name : name.left(kKeyTextLength);
    // The copy is taken from the members after cutting and conversion. A label of 60 characters in
    // the file therefore counts as unchanged and is not rewritten until someone edits it.
    m_astrKeysOnDisk.clear();
    for (const auto& key : InstallationKeys())
        m_astrKeysOnDisk << key.second;
    m_bKeysRead = true;
    // The value equals the copy just taken, so nothing is written to the file; the call is there
    // to announce the flag to its listeners.
    SetDataToProgram(m_bDataToProgram);
}

// The order here is the index into m_astrKeysOnDisk, and the key names must match those in
// ReadInstallationKeys letter for letter, including the odd spelling of the label keys.
QList<std::pair<QString, QString>> CCVDoc::InstallationKeys() const {
    QList<std::pair<QString, QString>> keys;
    for (int i = 0; i < 4; ++i)
        keys.append({QStringLiteral("UserTpyeLabel%1").arg(i + 1), m_astrUserTypeLabel[size_t(i)]});
    keys.append({QStringLiteral("Smallest Memory Module"), QString::asprintf("%d", m_nSmallestEE)});
    keys.append({QString::fromLatin1(kDataKey), QString::asprintf("%d", m_bDataToProgram ? 1 : 0)});
    keys.append({QStringLiteral("Pages Used Since Last Programming of the Network"),
                 QString::asprintf("%d", m_nUsedPages)});
    return keys;
}

// Writes only values that differ from the copy of the file. It stops at the first failure, but
// keys written before that are noted, so a later try goes on with the rest.
bool CCVDoc::WriteInstallationKeys() {
    const auto keys = InstallationKeys();
    CIniFile ini(m_strPathName);
    for (qsizetype i = 0; i < keys.size() && i < m_astrKeysOnDisk.size(); ++i) {
        if (keys[i].second == m_astrKeysOnDisk[i])
            continue;
        if (!ini.WriteString(kSection, keys[i].first, keys[i].second)) {
            ReportUnableToWrite(m_strPathName);
            return false;
        }
        m_astrKeysOnDisk[i] = keys[i].second;
    }
    return true;
}

// Writes this single key at once when the flag changes, instead of at the next close. Before the
// keys are read it does nothing. A failed write leaves the old copy in place, so the next call
// tries again.
void CCVDoc::WriteDataToProgramKey() {
    const QString value = QString::asprintf("%d", m_bDataToProgram ? 1 : 0);
    if (!m_bKeysRead || m_astrKeysOnDisk.size() <= kDataKeyIndex || m_astrKeysOnDisk[kDataKeyIndex] == value)
        return;
    CIniFile ini(m_strPathName);
    if (ini.WriteString(kSection, QString::fromLatin1(kDataKey), value))
        m_astrKeysOnDisk[kDataKeyIndex] = value;
    else
        ReportUnableToWrite(m_strPathName);
}

void CCVDoc::FillSendModel() {
    std::array<std::array<bool, 8>, 8> accessEntry{};
    FillModelNodeStates(accessEntry);
    // The send model takes the same nodes in the same states.
    DocumentHost().ClearSendModel();
    // Array places count from 0 and addresses from 1: place [0][2] is added as network 1, node 3.
    for (int net = 0; net < MAX_NETWORKS; ++net)
        for (int node = 0; node < MAX_NODES; ++node)
            if (const int state = m_anModelNodeState[size_t(net)][size_t(node)]; state != MODEL_NO_NODE)
                DocumentHost().AddSendModelNode(uint8_t(net + 1), uint8_t(node + 1),
                                                accessEntry[size_t(net)][size_t(node)], state);
}

// Each controller row first marks its own node alive, then goes over the nodes entered so far on
// its network and applies the live states to them. With no rows, the model stays empty.
void CCVDoc::FillModelNodeStates(std::array<std::array<bool, 8>, 8>& accessEntry) {
    for (auto& net : m_anModelNodeState)
        net.fill(MODEL_NO_NODE);
    CSetTarviks2& set = g_setTarviks2;
    if (set.IsBOF() && set.IsEOF())
        return;
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
        const int net = set.m_NetAddress;
        const int node = set.m_NodeAddress;
        // Addresses from the table become array indexes, so a row outside the ranges is skipped.
        if (net < 1 || net > MAX_NETWORKS || node < 1 || node > MAX_NODES)
            continue;
        m_anModelNodeState[size_t(net - 1)][size_t(node - 1)] = NODE_STATE_ALIVE;
        accessEntry[size_t(net - 1)][size_t(node - 1)] = set.m_AccessEntry;
        // In network state 2 the whole network counts as not responding, whatever its single nodes
        // say.
        const bool givenUp = g_ucNetState[net - 1] == 2;
        for (int n = 0; n < MAX_NODES; ++n) {
            int& model = m_anModelNodeState[size_t(net - 1)][size_t(n)];
            if (model == MODEL_NO_NODE)
                continue;
            if (givenUp || g_ucNodeState[net - 1][n] == NODE_STATE_NOT_RESPONDING) {
                model = NODE_STATE_NOT_RESPONDING;
                // A silent node is also marked as having changed global data, and its live state
                // is set to match the model.
                g_bGlobalDataChanged[net - 1][n] = 1;
                g_ucNodeState[net - 1][n] = NODE_STATE_NOT_RESPONDING;
            } else if (g_ucNodeState[net - 1][n] == NODE_STATE_ALIVE) {
                model = NODE_STATE_ALIVE;
            }
        }
    }
}

// An address out of range gets the same answer as a place without a controller.
int CCVDoc::GetModelNodeState(uint8_t net, uint8_t node) const {
    if (net < 1 || net > MAX_NETWORKS || node < 1 || node > MAX_NODES)
        return MODEL_NO_NODE;
    return m_anModelNodeState[size_t(net - 1)][size_t(node - 1)];
}

// Only the owner may clear the hooks. If another document has been opened since, they are that
// one's, and releasing this document must leave them alone.
void ReleaseDocumentHooks(CCVDoc* doc) {
    if (g_pHookOwner != doc)
        return;
    g_pHookOwner = nullptr;
    GlobalDirectoryTables().m_directorySize = {};
    GlobalDirectoryTables().m_prepareTables = {};
}
