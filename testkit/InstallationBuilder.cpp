// The test installation on disk and controllers with their images.

#include "InstallationBuilder.h"

#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetTarviks2.h"
#include "memory_image/PhoneDirectory.h"
#include "memory_image/TKMemory.h"
#include "memory_image/TKPageFile.h"

#include <QDir>

// Builds a working installation on disk for tests and takes it down again. The constructor makes
// the folders and databases, opens the queue over them and points the programming services at this
// object's members. Fill then adds rows, opens the global recordsets and hooks the directory
// tables to the document. The destructor undoes these steps before the scratch folder goes.
// Recordsets and hooks are program-wide, so two filled installations should not be alive together.
bool NewControllerImage(const QString& path, int net, int node, uint8_t sizeCode, const char* version) {
    CTKPageFile image;
    // The address byte holds the net in its high four bits and the node in its low four: net 2,
    // node 3 gives 0x23. Both must therefore stay within 0 to 15.
    return image.OpenImage(path, true, sizeCode, uint8_t(net << 4 | node), version);
}

long AddController(const CCVDoc& doc, CSetTarviks2& set, CControllerRow row, uint8_t sizeCode) {
    // Filled in before the row is stored, so the row and the image get the same name.
    if (row.fileName.isEmpty())
        row.fileName = ControllerFileName(row.net, row.node);
    // The row is written first and stays in the table even when the image fails and 0 is returned.
    const long id = AddControllerRow(set, row);
    return NewControllerImage(doc.BuildPath(PATH_TARVIKS, row.fileName), row.net, row.node, sizeCode) ? id
                                                                                                      : 0;
}

CTestInstallation::CTestInstallation(const QString& name, const QString& folder,
                                     const QString& controllerPassword) {
    // Set before anything else, because Folder, Database and BuildPath all start from it.
    m_doc.m_strInstallationFolder = folder.isEmpty() ? m_scratch.path() : folder;
    for (const char* sub : {"NetCommands", "Tarviks", "Last Programmed On Net", "Database"})
        QDir(Folder()).mkpath(QString::fromLatin1(sub));
    CreateNewInstallationDatabases(Database(), controllerPassword);
    WriteDefaultGlobalSettings(m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat")));

    m_queueSet.m_strFolder = Database();
    m_queueSet.Open();
    m_queue = std::make_unique<CNetCommandQueue>(m_queueSet, m_nQueued,
                                                 m_doc.BuildPath(PATH_NET_COMMANDS, QString()));
    m_services.pDoc = &m_doc;
    m_services.pQueue = m_queue.get();
    m_services.strDatabaseFolder = Database();
    m_services.strInstallationName = name;
    m_services.pSmallestEE = &m_nSmallest;
    m_services.pUsedPages = &m_nUsed;
    m_services.setAccessEntryController = [](long id) { g_nAccessEntryControllerID = id; };
}

CTestInstallation::~CTestInstallation() {
    // The prepare hook captures this object, so it must be gone before the object is.
    if (m_bDirectoryHooks) {
        GlobalDirectoryTables().m_directorySize = {};
        GlobalDirectoryTables().m_prepareTables = {};
    }
    // The queue works on m_queueSet and so goes first. Both are shut here because m_scratch is
    // declared after them and would otherwise delete its folder while they were still open.
    m_queue.reset();
    m_queueSet.Close();
    if (m_bRecordsetsOpen)
        CloseGlobalRecordsets(false);
}

QString CTestInstallation::Database() const {
    return m_doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));
}

QString CTestInstallation::ImagePath(const QString& fileName) const {
    return m_doc.BuildPath(PATH_TARVIKS, fileName);
}

void CTestInstallation::Fill(const CInstallationCounts& counts, const CRowStyle& style) {
    FillControllers(Database(), counts);
    FillEventLog(Database(), counts);
    // A second Fill reuses the open recordsets.
    if (!m_bRecordsetsOpen) {
        OpenGlobalRecordsets(Database());
        m_bRecordsetsOpen = true;
    }
    FillMedia(counts, style);
    FillDirectory(counts, style);
    m_bDirectoryHooks = true;
    // Copied because the hook outlives the counts argument.
    const int entries = counts.directory;
    GlobalDirectoryTables().m_directorySize = [entries] { return entries; };
    GlobalDirectoryTables().m_prepareTables = [this](std::optional<std::vector<TKDirectoryRow>>& held) {
        return m_doc.PrepareDirectoryBuild(held);
    };
}
