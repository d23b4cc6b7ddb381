// Rebuilding and queueing a large installation: 64 controllers of 256 KB, 5,000 cardholders,
// 20,000 cards, 5,000 transmitters, 2,000 entry codes and a 500-entry directory.
#include "BenchMain.h"
#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "communication/NetCommandQueue.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetNetCommands.h"
#include "memory_image/PhoneDirectory.h"
#include "memory_image/TKPageFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kCardholders = 5000;
constexpr int kCards = 20000;
constexpr int kTransmitters = 5000;
constexpr int kEntryCodes = 2000;
constexpr int kDirectory = 500;
constexpr int kBlock = 400;

template <typename Set>
void AddBlocks(Set& set, int first, int count) {
    for (int begin = first; begin < first + count; begin += kBlock) {
        set.AddNew();
        set.m_BlockBegin = begin;
        set.m_BlockEnd = begin + kBlock - 1;
        set.m_ValidationGroup = uint8_t(begin / kBlock % 16);
        set.Update();
    }
}

void FillDirectory(CSetPhoneEntries2& set) {
    CTransaction transaction(set);
    for (int i = 0; i < kDirectory; ++i) {
        set.AddNew();
        set.m_EntryNumberID = i + 1;
        set.m_DirectoryCode = i;
        set.m_UserID = i + 1;
        set.m_TenentName = QStringLiteral("Tenant %1").arg((i * 7919) % kDirectory, 5, 10, QChar('0'));
        set.m_PhoneNumber = QStringLiteral("555-%1").arg(i, 4, 10, QChar('0'));
        set.m_SubsetA = true;
        set.Update();
    }
    transaction.Commit();
}

struct Installation {
    QTemporaryDir folder;
    CCVDoc doc;
    CSetNetCommands set;
    int count = 0;
    std::unique_ptr<CNetCommandQueue> queue;
    int smallest = 0;
    int used = 0;
    CProgrammingServices services;

    QString Database() const { return doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database")); }

    Installation() {
        doc.m_strInstallationFolder = folder.path();
        for (const char* sub : {"NetCommands", "Tarviks", "Last Programmed On Net", "Database"})
            QDir(folder.path()).mkpath(QString::fromLatin1(sub));
        CreateNewInstallationDatabases(Database(), QStringLiteral("1234"));
        WriteDefaultGlobalSettings(doc.BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat")));
        {
            CSetTarviks2 controllers;
            controllers.m_strFolder = Database();
            controllers.Open();
            CTransaction transaction(controllers);
            for (int net = 1; net <= 8; ++net)
                for (int node = 1; node <= 8; ++node) {
                    controllers.AddNew();
                    controllers.m_NodeID = net;
                    controllers.m_NetAddress = uint8_t(net);
                    controllers.m_NodeAddress = uint8_t(node);
                    controllers.m_AccessEntry = node == 1;
                    controllers.m_SubsetA = true;
                    controllers.m_FileName = QString::asprintf("Tarvik%d%d.dat", net, node);
                    controllers.Update();
                }
            transaction.Commit();
        }
        NewImages();
        OpenGlobalRecordsets(Database());
        {
            CTransaction transaction(g_setUsers2);
            for (int user = 1; user <= kCardholders; ++user) {
                g_setUsers2.AddNew();
                g_setUsers2.m_UserID = user;
                g_setUsers2.m_Active = true;
                g_setUsers2.m_ValGrp1 = uint8_t(user % 16);
                g_setUsers2.m_NeverExpiers = user % 3 == 0;
                g_setUsers2.m_ExpirationDate = QDateTime(QDate(2030, 1 + user % 12, 1), QTime(0, 0));
                g_setUsers2.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setCards);
            AddBlocks(g_setCardBlocks, 1000, kCards);
            for (int i = 0; i < kCards; ++i) {
                g_setCards.AddNew();
                g_setCards.m_IDNumber = 1000 + i;
                g_setCards.m_UserID = 1 + i % kCardholders;
                g_setCards.m_Suspended = i % 50 == 0;
                g_setCards.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setTransmitters);
            AddBlocks(g_setTransmitterBlocks, 30000, kTransmitters);
            for (int i = 0; i < kTransmitters; ++i) {
                g_setTransmitters.AddNew();
                g_setTransmitters.m_IDNumber = 30000 + i;
                g_setTransmitters.m_UserID = 1 + i % kCardholders;
                g_setTransmitters.m_Lost = i % 70 == 0;
                g_setTransmitters.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setEntryCodes);
            for (int i = 0; i < kEntryCodes; ++i) {
                g_setEntryCodes.AddNew();
                g_setEntryCodes.m_Code = QString::number(100000 + i * 37);
                g_setEntryCodes.m_UserID = 1 + i;
                g_setEntryCodes.m_ValidationGroup = uint8_t(i % 16);
                g_setEntryCodes.Update();
            }
            transaction.Commit();
        }
        g_setUsers2.Requery();
        g_setEntryCodes.Requery();
        FillDirectory(g_setPhoneEntries2);
        // The document's part of the directory build, as an open installation has it: the scratch
        // table filled for the controller.
        GlobalDirectoryTables().m_directorySize = [] { return kDirectory; };
        GlobalDirectoryTables().m_prepareTables = [this](std::optional<std::vector<TKDirectoryRow>>& held) {
            return doc.PrepareDirectoryBuild(held);
        };

        set.m_strFolder = Database();
        set.Open();
        queue = std::make_unique<CNetCommandQueue>(set, count, doc.BuildPath(PATH_NET_COMMANDS, QString()));
        services.pDoc = &doc;
        services.pQueue = queue.get();
        services.strDatabaseFolder = Database();
        services.strInstallationName = QStringLiteral("Bench");
        services.pSmallestEE = &smallest;
        services.pUsedPages = &used;
        services.setAccessEntryController = [](long id) { g_nAccessEntryControllerID = id; };
    }

    void NewImages() {
        for (int net = 1; net <= 8; ++net)
            for (int node = 1; node <= 8; ++node) {
                CTKPageFile image;
                image.OpenImage(doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik%d%d.dat", net, node)),
                                true, TK_SIZE_256K, uint8_t(net << 4 | node), "1.0");
            }
    }

    // The state a Program leaves: every image rebuilt, the controllers holding it, nothing queued.
    void Programmed() {
        RebuildMemoryImages(services, 0);
        ForgetCopies();
        GenerateNetworkData(services, 0);
        queue->ClearNetCommands();
    }

    void ForgetCopies() {
        QDir copies(doc.BuildPath(PATH_LAST_PROGRAMMED, QString()));
        for (const QString& name : copies.entryList(QDir::Files))
            copies.remove(name);
    }
};

// The mean wall time of an iteration against its target in seconds: at most 1 meets it.
void CountAgainstTarget(benchmark::State& state, qint64 nanoseconds, double targetSeconds) {
    if (state.iterations() > 0)
        state.counters["of_target"] = nanoseconds / 1e9 / double(state.iterations()) / targetSeconds;
}

Installation& Shared() {
    static Installation installation;
    return installation;
}

// Every image new and empty: every record is written.
void BM_RebuildNewImages(benchmark::State& state) {
    Installation& in = Shared();
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        in.NewImages();
        state.ResumeTiming();
        clock.start();
        if (!RebuildMemoryImages(in.services, 0))
            state.SkipWithError("rebuild failed");
        nanoseconds += clock.nsecsElapsed();
    }
    CountAgainstTarget(state, nanoseconds, 1.0);
}
BENCHMARK(BM_RebuildNewImages)->Iterations(2)->Unit(benchmark::kMillisecond);

// The images already hold the tables: the rebuild of every Program.
void BM_Rebuild(benchmark::State& state) {
    Installation& in = Shared();
    for (auto _ : state)
        if (!RebuildMemoryImages(in.services, 0))
            state.SkipWithError("rebuild failed");
}
BENCHMARK(BM_Rebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstProgram(benchmark::State& state) {
    Installation& in = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        in.queue->ClearNetCommands();
        in.ForgetCopies();
        state.ResumeTiming();
        if (!GenerateNetworkData(in.services, 0))
            state.SkipWithError("queueing failed");
    }
    state.counters["commands"] = in.queue->GetNetCommandCount();
}
BENCHMARK(BM_FirstProgram)->Iterations(2)->Unit(benchmark::kMillisecond);

// Opening an installation whose queue holds every whole image: each row's file is checked.
void BM_OpenWithFullQueue(benchmark::State& state) {
    Installation& in = Shared();
    for (auto _ : state)
        if (!in.queue->Recover().empty())
            state.SkipWithError("rows lost");
    state.counters["commands"] = in.queue->GetNetCommandCount();
}
BENCHMARK(BM_OpenWithFullQueue)->Iterations(2)->Unit(benchmark::kMillisecond);

// One cardholder's validation group changed: the whole Program, from the rebuild through the
// queued commands to the copies of what the controllers will hold.
void BM_ProgramAfterOneChange(benchmark::State& state) {
    Installation& in = Shared();
    in.Programmed();
    int group = 0;
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        in.queue->ClearNetCommands();
        g_setUsers2.FindFirst(Crit("UserID") == 1200);
        g_setUsers2.Edit();
        g_setUsers2.m_ValGrp1 = uint8_t(++group % 16);
        g_setUsers2.Update();
        g_setUsers2.Requery();
        // The set-up's deletion of the first Program's tens of thousands of files would otherwise
        // still be in the disk's journal, and the timed syncs would wait for it.
        ::sync();
        state.ResumeTiming();
        clock.start();
        if (!ProgramControllers(in.services, 0))
            state.SkipWithError("program failed");
        nanoseconds += clock.nsecsElapsed();
    }
    state.counters["commands"] = in.queue->GetNetCommandCount();
    CountAgainstTarget(state, nanoseconds, 0.15);
}
BENCHMARK(BM_ProgramAfterOneChange)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv);
}
