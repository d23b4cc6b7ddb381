// A scratch installation with its databases, global settings and queue, and a wire host that records
// what is queued, for the programming tests.
#pragma once

#include "InstallationRows.h"
#include "RunSink.h"
#include "application/CVDoc.h"
#include "application/ProgramImageHost.h"
#include "application/ProgrammingData.h"
#include "communication/NetCommandQueue.h"
#include "communication/WireHost.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetNetCommands.h"
#include "database/SetTarviks2.h"
#include "memory_image/TKPageFile.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>

// Readable failures for Qt texts.
// What the queue tells the engine and the form above it: the error line, and each command about to
// be stored.
struct RecordingWireHost : IWireHost {
    // Texts are kept in the order reported, including repeats.
    std::vector<QString> errorLine;
    // An optional hook that a test sets to step in just before a store, for instance to end the
    // process or swap a file. When empty it is skipped.
    std::function<void(uint8_t)> beforeStore;
    void SetCommErrorText(const QString& text) override { errorLine.push_back(text); }
    void BeforeStoreCommand(uint8_t nodeAddress) override {
        if (beforeStore)
            beforeStore(nodeAddress);
    }
};

// A scratch installation: folders, databases, GlobalSettings.dat, and the document's queue.
class InstallationTest : public ::testing::Test {
protected:
    // Declared before the scope object that takes its address, so it is constructed first and
    // destroyed last.
    CProgramImageHost imageHost;
    CScopedHost<IImageHost> imageHostScope{&imageHost};

    // The order matters: BuildPath needs the installation folder, the databases and settings file
    // need their subfolders, and the queue opens a table in the new databases.
    void SetUp() override {
        doc.m_strInstallationFolder = folder.Path();
        for (const char* sub : {"NetCommands", "Tarviks", "Last Programmed On Net", "Event Logs", "Database"})
            ASSERT_TRUE(QDir(folder.Path()).mkpath(QString::fromLatin1(sub)));
        CreateNewInstallationDatabases(DatabaseFolder(), QStringLiteral("1234"));
        ASSERT_TRUE(
            WriteDefaultGlobalSettings(doc.BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat"))));
        OpenQueue();
    }

    QString DatabaseFolder() const { return doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database")); }
    QString QueueFolder() const { return folder.Path() + QStringLiteral("/NetCommands"); }

    // Closes and reopens the queue's table and replaces the queue object, as a restart would.
    // Tests call it after closing the table themselves, and also inside a child process. Pointers
    // taken from the old queue are invalid afterwards.
    void OpenQueue() {
        if (set.IsOpen())
            set.Close();
        set.m_strFolder = DatabaseFolder();
        set.Open();
        queue = std::make_unique<CNetCommandQueue>(set, count, QueueFolder());
    }

    // A controller row and its image (random bytes after the header).
    // seed 0 leaves the new image as it was created.
    long AddController(uint8_t net, uint8_t node, uint8_t sizeCode = TK_SIZE_128K, unsigned seed = 1,
                       bool accessEntry = false, qint16 doorScheduleA = 0) {
        CSetTarviks2 controllers;
        controllers.m_strFolder = DatabaseFolder();
        controllers.Open();
        const long id = AddControllerRow(controllers, {.nodeId = net,
                                                       .net = net,
                                                       .node = node,
                                                       .doorSchedules = {doorScheduleA},
                                                       .accessEntry = accessEntry,
                                                       .fileName = ControllerFileName(net, node)});
        const QString path = ImagePath(net, node);
        CTKPageFile image;
        // The address packs the network into the high four bits and the node into the low four:
        // network 2, node 3 gives 0x23.
        EXPECT_TRUE(image.OpenImage(path, true, sizeCode, uint8_t(net << 4 | node), "1.0"));
        if (seed == 0)
            return id;
        // A fixed seed gives the same bytes on each run, so a failure can be repeated, and
        // different seeds give controllers different images.
        std::mt19937 rng(seed);
        QByteArray body(qsizetype(image.m_memorySize) - TK_HEADER_SIZE, '\0');
        for (char& c : body)
            c = char(rng());
        // Writing starts after the header, so the one made by OpenImage stays valid; the body is
        // shorter than the memory by that same header size.
        image.Seek(TK_HEADER_SIZE);
        image.WriteBytes(body.constData(), body.size());
        return id;
    }

    // The current image. CopyPath gives the same file name in the folder of last programmed
    // copies, so network 2, node 3 is Tarvik23.dat in both.
    QString ImagePath(uint8_t net, uint8_t node) const {
        return doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik%d%d.dat", net, node));
    }
    QString CopyPath(uint8_t net, uint8_t node) const {
        return doc.BuildPath(PATH_LAST_PROGRAMMED, QString::asprintf("Tarvik%d%d.dat", net, node));
    }

    // Builds a new set of services over the fixture's present state. It holds a raw pointer to the
    // queue, so call it again after OpenQueue. The callbacks capture the fixture, so later changes
    // to listedNets take effect without a new call.
    CProgrammingServices Services() {
        CProgrammingServices services;
        services.pDoc = &doc;
        services.pQueue = queue.get();
        services.strDatabaseFolder = DatabaseFolder();
        services.strInstallationName = QStringLiteral("Harbour House");
        services.isNetInList = [this](uint8_t net) { return listedNets.count(net) > 0; };
        // Records the flag where a test can see it, in place of a document's own.
        services.setDataToProgram = [this](int flag) { dataToProgram = flag; };
        return services;
    }

    struct Row {
        long id;
        QString fileName;
        int net;
        int node;
    };
    // Lists the table in queue order. It moves the cursor of the shared set to the end, so a
    // caller must not count on its position.
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        // Called for where it leaves the set, not for its answer: the loop reads on from there.
        queue->IsNetCommandQueueEmpty();
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back({set.m_NetCommandID, set.m_FileName, set.m_Net, set.m_Node});
        return rows;
    }
    // Hidden entries and folders are listed too, so a leftover temporary file or a blocking folder
    // shows up in the comparisons.
    QStringList QueueFiles() const {
        return QDir(QueueFolder())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // Every queued payload of a node, in queue order, applied to memory.
    void ApplyQueued(uint8_t address, QByteArray& memory) {
        for (const Row& row : Rows()) {
            if ((row.net << 4 | row.node) != address)
                continue;
            // The zeros only fill the constructor; Load replaces them with the stored command.
            CCommCommand command(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            // ASSERT needs a function returning void, which is why the memory is changed in place.
            // A failure stops here with the earlier payloads already applied.
            ASSERT_TRUE(command.Load(QueueFolder() + u'/' + row.fileName, row.id))
                << qPrintable(row.fileName);
            ASSERT_EQ(command.ucDestAddress, address);
            ApplyPayload(memory, command.Data(), command.DataLength());
        }
    }

    // Members are destroyed in reverse order: the queue goes before the set and count it was
    // given, and the folder outlives the document, table and queue.
    TempFolder folder;
    CCVDoc doc;
    RecordingWireHost wire;
    CScopedHost<IWireHost> wireScope{&wire};
    CSetNetCommands set;
    int count = 0;
    std::unique_ptr<CNetCommandQueue> queue;
    // Networks 1 to 8 count as listed unless a test narrows the set.
    std::set<uint8_t> listedNets{1, 2, 3, 4, 5, 6, 7, 8};
    // Starts as "data waiting", so a successful run is seen to change it to 0 and a failed one to
    // leave it at 1.
    int dataToProgram = 1;
};
