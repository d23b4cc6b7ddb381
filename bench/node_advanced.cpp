// Opening the Advanced page of the single-controller form: its usage table counts the media,
// entry codes, cardholders and directory of a large installation (20,000 cards in 50 blocks, 5,000
// transmitters, 2,000 entry codes, 5,000 cardholders, 500 directory entries). Target: under 0.2 s.
#include "BenchMain.h"

#include "application/CVDoc.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "memory_image/ImageHost.h"
#include "setup/TabNodeAdvanced.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCards = 20000;
constexpr int kCardBlocks = 50;
constexpr int kTransmitters = 5000;
constexpr int kEntryCodes = 2000;
constexpr int kCardholders = 5000;
constexpr int kDirectory = 500;

struct Installation {
    QTemporaryDir folder;
    IImageHost imageHost; // the image's default password
    CScopedHost<IImageHost> scope{&imageHost};
    CCVDoc doc;

    Installation() {
        const QString database = folder.path() + QStringLiteral("/Database");
        QDir(folder.path()).mkpath(QStringLiteral("Database"));
        CreateNewInstallationDatabases(database, QStringLiteral("1234"));
        OpenGlobalRecordsets(database);
        {
            CTransaction transaction(g_setUsers2);
            for (int user = 1; user <= kCardholders; ++user) {
                g_setUsers2.AddNew();
                g_setUsers2.m_UserID = user;
                g_setUsers2.m_LastName = QStringLiteral("Last%1").arg(user);
                g_setUsers2.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setCards);
            for (int b = 0; b < kCardBlocks; ++b) {
                g_setCardBlocks.AddNew();
                g_setCardBlocks.m_BlockName = QStringLiteral("Block %1").arg(b);
                g_setCardBlocks.Update();
            }
            for (int n = 0; n < kCards; ++n) {
                g_setCards.AddNew();
                g_setCards.m_IDNumber = n;
                g_setCards.m_UserID = n % 3 == 0 ? 0 : 1 + n % kCardholders;
                g_setCards.m_Suspended = n % 3 == 0;
                g_setCards.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setTransmitters);
            for (int n = 0; n < kTransmitters; ++n) {
                g_setTransmitters.AddNew();
                g_setTransmitters.m_IDNumber = n;
                g_setTransmitters.m_UserID = 1 + n % kCardholders;
                g_setTransmitters.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setEntryCodes);
            for (int i = 0; i < kEntryCodes; ++i) {
                g_setEntryCodes.AddNew();
                g_setEntryCodes.m_Code = QString::number(100000 + i);
                g_setEntryCodes.m_UserID = 1 + i;
                g_setEntryCodes.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setPhoneEntries2);
            for (int i = 0; i < kDirectory; ++i) {
                g_setPhoneEntries2.AddNew();
                g_setPhoneEntries2.m_DirectoryCode = i;
                g_setPhoneEntries2.m_UserID = i % 2 ? i : 0;
                g_setPhoneEntries2.Update();
            }
            transaction.Commit();
        }
        // A telephone-entry controller, so the directory is counted too.
        g_setTarviks2.AddNew();
        g_setTarviks2.m_NodeID = 1;
        g_setTarviks2.m_NetAddress = 1;
        g_setTarviks2.m_NodeAddress = 1;
        g_setTarviks2.m_AccessEntry = true;
        g_setTarviks2.Update();
        doc.m_nCurrentTarvikID = long(g_setTarviks2.GetLastModifiedBookmark());
        doc.m_nodeSettings.OpenImage(folder.path() + QStringLiteral("/Tarvik11.dat"), true, TK_SIZE_128K, 1,
                                     "5.1");
        doc.m_nodeSettings.m_file.close();
    }
};

void BM_OpenAdvancedPage(benchmark::State& state) {
    static Installation installation;
    for (auto _ : state) {
        CTabNodeAdvanced page(&installation.doc);
        benchmark::DoNotOptimize(page.m_nFreePages);
    }
}
BENCHMARK(BM_OpenAdvancedPage)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv, [] { CloseGlobalRecordsets(false); });
}
