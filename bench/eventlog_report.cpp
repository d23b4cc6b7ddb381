// The event-log list report over a 200,000-row log filtered to about half, under its progress
// window; and the event-log menu opening with 5,000 cardholders and 64 controllers.
#include "BenchMain.h"

#include "application/CVDoc.h"
#include "application/DocumentHost.h"
#include "database/Criteria.h"
#include "database/DatabaseFile.h"
#include "database/EventLogFilter.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "platform/MessageBox.h"
#include "views/MenuEventLog.h"
#include "views/RPListView.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 200000;
constexpr int kCardholders = 5000;
constexpr int kControllers = 64;

CRPListView* g_view = nullptr;

struct BenchHost : IDocumentHost {
    void UpdateAllViews() override {
        if (g_view)
            g_view->OnUpdate();
    }
};

// The count message is answered at once.
struct SilentBoxes : CMessageBoxService {
    int Show(const QString&, const QString&, unsigned int type) override { return DefaultAnswer(type); }
};

// One prepared insert in one transaction: the fixture is not what is measured.
void FillLog(CDatabaseFile& file) {
    file.BeginTrans();
    QSqlQuery insert(file.Database());
    file.Prepare(insert, QStringLiteral("INSERT INTO Eventlog (Time, Type, Id0, Id1, Id2, Id3, Mod, Ctx, "
                                        "Ctx2, NetNode, UserID, Door) VALUES (?, ?, 0x08, 0x52, 0, 0, 14, 0, "
                                        "0, ?, ?, 1)"));
    const QDateTime start(QDate(2005, 1, 1), QTime(0, 0));
    for (int row = 0; row < kRows; ++row) {
        insert.bindValue(0, DateTimeToStored(start.addSecs(row * 60LL)));
        insert.bindValue(1, row % 2 ? 4 : 6);
        insert.bindValue(2, 0x20 | (row % 16));
        insert.bindValue(3, 1 + row % kCardholders);
        CDatabaseFile::Run(insert);
    }
    file.CommitTrans();
    file.NoteWrite();
}

struct Installation {
    QTemporaryDir folder;
    CCVDoc doc;
    BenchHost host;
    CScopedHost<IDocumentHost> scope{&host};
    SilentBoxes boxes;

    Installation() {
        SetMessageBoxService(&boxes);
        doc.m_strInstallationFolder = folder.path();
        const QString database = folder.path() + QStringLiteral("/Database");
        QDir(folder.path()).mkpath(QStringLiteral("Database"));
        CreateNewInstallationDatabases(database, QStringLiteral("1234"));
        OpenGlobalRecordsets(database);
        {
            CTransaction transaction(g_setTarviks2);
            for (int k = 0; k < kControllers; ++k) {
                g_setTarviks2.AddNew();
                g_setTarviks2.m_NodeID = 2;
                g_setTarviks2.m_NetAddress = 2;
                g_setTarviks2.m_NodeAddress = quint8(k % 16);
                g_setTarviks2.m_TarvikName = QStringLiteral("Door %1").arg(k);
                g_setTarviks2.m_RelayAName = QStringLiteral("Relay %1").arg(k);
                g_setTarviks2.Update();
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setUsers2);
            for (int user = 1; user <= kCardholders; ++user) {
                g_setUsers2.AddNew();
                g_setUsers2.m_LastName = QStringLiteral("Last%1").arg((user * 7919) % kCardholders);
                g_setUsers2.m_FirstName = QStringLiteral("First%1").arg(user);
                g_setUsers2.m_LastEventLog = quint8(user % 2);
                g_setUsers2.Update();
            }
            transaction.Commit();
        }
        FillLog(*g_setEventLog.File());
        for (CRecordset* set :
             std::initializer_list<CRecordset*>{&g_setTarviks2, &g_setUsers2, &g_setEventLog})
            set->Requery();
        SetActiveDoc(&doc);
    }
};

Installation& Shared() {
    static Installation installation;
    return installation;
}

void BM_FilteredEventLog(benchmark::State& state) {
    Installation& in = Shared();
    CRPListView view;
    g_view = &view;
    const CLogFilterFragment none;
    const CEventLogFilter filter = JoinEventLogFilter(none, TypesFragment({4}), none, none, none);
    for (auto _ : state) {
        in.doc.m_strEventLogName = QStringLiteral("Current event log");
        in.doc.m_strEventLogFilter = filter.m_strText;
        in.doc.m_critEventLog = filter.m_crit;
        in.doc.SetReportType(CRPListView::TYPE_EVENT_LOG);
        state.counters["rows"] = view.Model()->rowCount();
    }
    g_view = nullptr;
}
BENCHMARK(BM_FilteredEventLog)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_OpenEventLogMenu(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        CMenuEventLog menu;
        benchmark::DoNotOptimize(&menu);
    }
}
BENCHMARK(BM_OpenEventLogMenu)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv, [] {
        SetActiveDoc(nullptr);
        CloseGlobalRecordsets(false);
        SetMessageBoxService(nullptr);
    });
}
