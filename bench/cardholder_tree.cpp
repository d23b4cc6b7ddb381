// Filling the cardholder tree of a large installation: 5,000 cardholders in 50 sets.
#include "BenchMain.h"

#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "views/MenuUsers.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSets = 50;
constexpr int kCardholders = 5000;

struct Installation {
    QTemporaryDir folder;

    Installation() {
        CreateNewInstallationDatabases(folder.path(), QStringLiteral("1234"));
        OpenGlobalRecordsets(folder.path());
        {
            CTransaction transaction(g_setUserGroups2);
            for (int set = 1; set <= kSets; ++set) {
                g_setUserGroups2.AddNew();
                g_setUserGroups2.m_UserGroupeName =
                    QStringLiteral("Set %1").arg((set * 37) % kSets, 2, 10, QChar('0'));
                g_setUserGroups2.Update();
            }
            transaction.Commit();
        }
        g_setUserGroups2.Requery();
        std::vector<int> sets;
        for (; !g_setUserGroups2.IsEOF(); g_setUserGroups2.MoveNext())
            sets.push_back(g_setUserGroups2.m_UserGroupeID);
        CTransaction transaction(g_setUsers2);
        for (int user = 0; user < kCardholders; ++user) {
            g_setUsers2.AddNew();
            g_setUsers2.m_UserGroupeID = sets[size_t(user % kSets)];
            g_setUsers2.m_LastName =
                QStringLiteral("Name%1").arg((user * 7919) % kCardholders, 4, 10, QChar('0'));
            g_setUsers2.m_FirstName = user % 2 ? QStringLiteral("ann") : QStringLiteral("Bo");
            g_setUsers2.m_Active = user % 5 != 0;
            g_setUsers2.m_NeverExpiers = user % 3 == 0;
            g_setUsers2.m_ExpirationDate = QDateTime(QDate(2020 + user % 15, 1, 1), QTime(0, 0));
            g_setUsers2.Update();
        }
        transaction.Commit();
        g_setUsers2.Requery();
    }
};

void BM_FillCardholderTree(benchmark::State& state) {
    static Installation installation;
    CMenuUsers menu;
    for (auto _ : state)
        menu.FillTree();
    int items = 0;
    for (int i = 0; i < menu.Tree()->topLevelItemCount(); ++i)
        items += menu.Tree()->topLevelItem(i)->childCount();
    if (items != kCardholders)
        state.SkipWithError("the tree does not hold every cardholder");
}
BENCHMARK(BM_FillCardholderTree)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
