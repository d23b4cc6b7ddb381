// Filling the cardholder tree of a large installation: 5,000 and 50,000 cardholders in 50 sets.
// The larger fill should take under 0.2 s and at most 11 times the smaller one (best of 3 runs each).
#include "BenchMain.h"

#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "views/MenuUsers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kSets = 50;

// One temporary installation, open through the process-wide recordsets such as g_setUsers2, so
// only one can be in use at a time. The constructor fills the sets first because each cardholder
// row needs the key of an existing set.
struct Installation {
    QTemporaryDir folder;

    explicit Installation(int cardholders) {
        CloseGlobalRecordsets(false);
        CreateNewInstallationDatabases(folder.path(), QStringLiteral("1234"));
        OpenGlobalRecordsets(folder.path());
        {
            CTransaction transaction(g_setUserGroups2);
            for (int set = 1; set <= kSets; ++set) {
                g_setUserGroups2.AddNew();
                // 37 shares no factor with 50, so the 50 names are all different but out of
                // insertion order: set 1 is "Set 37", set 2 is "Set 24", set 50 is "Set 00".
                g_setUserGroups2.m_UserGroupeName =
                    QStringLiteral("Set %1").arg((set * 37) % kSets, 2, 10, QChar('0'));
                g_setUserGroups2.Update();
            }
            transaction.Commit();
        }
        // The set keys are read back from the table rather than assumed, after the commit and a
        // fresh query.
        g_setUserGroups2.Requery();
        std::vector<int> sets;
        for (; !g_setUserGroups2.IsEOF(); g_setUserGroups2.MoveNext())
            sets.push_back(g_setUserGroups2.m_UserGroupeID);
        CTransaction transaction(g_setUsers2);
        for (int user = 0; user < cardholders; ++user) {
            g_setUsers2.AddNew();
            g_setUsers2.m_UserGroupeID = sets[size_t(user % kSets)];
            // 7919 is prime and divides neither 5,000 nor 50,000, so every last name is unique and
            // the rows arrive unsorted. With 5,000 cardholders, user 1 becomes "Name02919".
            g_setUsers2.m_LastName =
                QStringLiteral("Name%1").arg((user * 7919) % cardholders, 5, 10, QChar('0'));
            g_setUsers2.m_FirstName = user % 2 ? QStringLiteral("ann") : QStringLiteral("Bo");
            g_setUsers2.m_Active = user % 5 != 0;
            g_setUsers2.m_NeverExpiers = user % 3 == 0;
            g_setUsers2.m_ExpirationDate = QDateTime(QDate(2020 + user % 15, 1, 1), QTime(0, 0));
            g_setUsers2.Update();
        }
        transaction.Commit();
        g_setUsers2.Requery();
    }
    // The body runs before the members are destroyed, so the recordsets are closed before the
    // folder is removed.
    ~Installation() { CloseGlobalRecordsets(false); }
};

// Best time of the 5,000 run, kept for the 50,000 run that follows it. If a filter leaves the
// small run out, it stays 0 and the large run reports no counters.
double g_smallSeconds = 0;

void BM_FillCardholderTree(benchmark::State& state) {
    const int cardholders = int(state.range(0));
    auto installation = std::make_unique<Installation>(cardholders);
    CMenuUsers menu;
    CBestTime best;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        menu.FillTree();
        best.AddNanoseconds(timer.nsecsElapsed());
    }
    const double seconds = best.Seconds();
    int items = 0;
    for (int i = 0; i < menu.Tree()->topLevelItemCount(); ++i)
        items += menu.Tree()->topLevelItem(i)->childCount();
    // The same menu is filled three times, so this also shows that a fill replaces the old items:
    // appending would leave 15,000 instead of 5,000.
    if (items != cardholders)
        state.SkipWithError("the tree does not hold every cardholder");
    if (cardholders == 5000) {
        g_smallSeconds = seconds;
    } else if (g_smallSeconds > 0) {
        // Both figures are targets met at 1.0 or below.
        best.Report(state, 0.2, "ratio_to_0.2s");
        // A small fill of 0.010 s and a large one of 0.088 s give 8.8 / 11 = 0.8.
        state.counters["growth_ratio_to_11x"] = seconds / g_smallSeconds / 11;
    }
}
BENCHMARK(BM_FillCardholderTree)->Arg(5000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
