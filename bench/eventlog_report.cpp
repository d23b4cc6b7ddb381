// The event-log list report over a 500,000-row log, whole and filtered to about half, in a shown
// view under its progress window as the operator sees it: the time to the first screen of rows
// (target under 1 s), to the end (under 3 s) and the process's peak memory meanwhile (under
// 100 MB). The event-log menu opening with 5,000 cardholders and 64 controllers. Opening the installation's
// recordsets with that log against the same installation with an empty log (target at most 1.2 times).
#include "BenchMain.h"
#include "InstallationRows.h"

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
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One minute apart, 500,000 rows cover about 347 days, so a log that starts on 1 January 2005 ends
// in December of that year.
constexpr int kRows = 500000;
constexpr int kCardholders = 5000;
constexpr int kControllers = 64;

// Set only while RunReport runs. It goes back to null before that function's local view is
// destroyed, so a later document update finds no dangling pointer.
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
    // The bind positions below count the question marks, not the columns: 0 is Time, 1 Type, 2
    // NetNode and 3 UserID.
    file.Prepare(insert, QStringLiteral("INSERT INTO Eventlog (Time, Type, Id0, Id1, Id2, Id3, Mod, Ctx, "
                                        "Ctx2, NetNode, UserID, Door) VALUES (?, ?, 0x08, 0x52, 0, 0, 14, 0, "
                                        "0, ?, ?, 1)"));
    const QDateTime start(QDate(2005, 1, 1), QTime(0, 0));
    for (int row = 0; row < kRows; ++row) {
        insert.bindValue(0, DateTimeToStored(start.addSecs(row * 60LL)));
        // Odd rows get type 4 and even rows type 6, so the filter on type 4 in BM_FilteredEventLog
        // has 250,000 rows to find.
        insert.bindValue(1, row % 2 ? 4 : 6);
        // Gives 0x20 to 0x2F, the net 2 and nodes 0 to 15 that the fixture's controllers are
        // given.
        insert.bindValue(2, 0x20 | (row % 16));
        // Row 0 goes to cardholder 1, row 4999 to 5000 and row 5000 to 1 again, 100 rows each. As
        // 5000 is even, a cardholder's rows all have one type: the type 4 rows belong to the even
        // numbers.
        insert.bindValue(3, 1 + row % kCardholders);
        CDatabaseFile::Run(insert);
    }
    file.CommitTrans();
    file.NoteWrite();
}

// Member order matters, since destruction runs backwards: the scope lets go of the host before the
// host is destroyed, and the folder goes last, after everything that works on its files.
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
                // The 64 controllers share 16 node numbers: k = 0, 16, 32 and 48 are all node 0.
                // Only the names and relay names tell them apart.
                AddControllerRow(g_setTarviks2, {.nodeId = 2,
                                                 .net = 2,
                                                 .node = quint8(k % 16),
                                                 .name = QStringLiteral("Door %1").arg(k),
                                                 .relays = {QStringLiteral("Relay %1").arg(k)}});
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setUsers2);
            for (int user = 1; user <= kCardholders; ++user) {
                g_setUsers2.AddNew();
                // 7919 has no common factor with 5000, so the last names are all different and out
                // of order: user 1 is Last2919, user 2 is Last838.
                g_setUsers2.m_LastName = QStringLiteral("Last%1").arg((user * 7919) % kCardholders);
                g_setUsers2.m_FirstName = QStringLiteral("First%1").arg(user);
                g_setUsers2.m_LastEventLog = quint8(user % 2);
                g_setUsers2.Update();
            }
            transaction.Commit();
        }
        // FillLog inserts with a query of its own, not through g_setEventLog, so the recordsets
        // are requeried after it to see the rows.
        FillLog(*g_setEventLog.File());
        for (CRecordset* set :
             std::initializer_list<CRecordset*>{&g_setTarviks2, &g_setUsers2, &g_setEventLog})
            set->Requery();
        SetActiveDoc(&doc);
    }
};

// Built at the first call and kept for the whole run, so the log is filled once. The callers fetch
// it before their measuring loop, which keeps the filling out of the times.
Installation& Shared() {
    static Installation installation;
    return installation;
}

// The process's peak resident memory, in MB; reset starts a new peak from now.
double PeakMegabytes(bool reset = false) {
    // On Linux, writing 5 here sets the peak back to the present resident size. If the file can't
    // be opened, the old peak stands and the next reading covers the process's earlier life too.
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        return 0;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line gives the figure in kB after the label: "102400 kB" is cut to its first field
        // and becomes 100 MB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void RunReport(benchmark::State& state, const CEventLogFilter& filter) {
    Installation& in = Shared();
    CRPListView view;
    // Shown, so that the rows reaching the view are laid out and painted as on the screen.
    view.resize(800, 600);
    view.show();
    // Handles the events of showing and sizing the view now, so that they don't fall into the
    // first timing.
    QCoreApplication::processEvents();
    g_view = &view;
    double firstScreen = 0, complete = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the previous report outside the timing, and before the peak is reset, so that each
        // iteration fills the list anew.
        in.doc.SetReportType(CRPListView::TYPE_NONE);
        PeakMegabytes(true);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        // -1 means that no first screen has been seen. The slot takes the time once, at the first
        // insert that brings the model to 30 rows, and ignores the later ones.
        double shown = -1;
        const auto connection = QObject::connect(view.Model(), &QAbstractItemModel::rowsInserted, [&] {
            if (shown < 0 && view.Model()->rowCount() >= 30)
                shown = double(timer.nsecsElapsed()) / 1e9;
        });
        // Name, filter text and criteria have to be in the document before SetReportType, the call
        // that produces the report from them.
        in.doc.m_strEventLogName = QStringLiteral("Current event log");
        in.doc.m_strEventLogFilter = filter.m_strText;
        in.doc.m_critEventLog = filter.m_crit;
        in.doc.SetReportType(CRPListView::TYPE_EVENT_LOG);
        complete += double(timer.nsecsElapsed()) / 1e9;
        // The slot holds references to this iteration's timer and shown, so it must be gone before
        // they go out of scope.
        QObject::disconnect(connection);
        firstScreen += shown;
        peak = std::max(peak, PeakMegabytes());
        state.counters["rows"] = view.Model()->rowCount();
    }
    // The two times are averaged over the iterations, while the memory figure is the highest of
    // them.
    const double n = double(state.iterations());
    state.counters["first_screen_s"] = firstScreen / n;
    state.counters["complete_s"] = complete / n;
    state.counters["peak_MB"] = peak;
    // Each target is met at 1.0 or below.
    state.counters["first_screen_ratio_to_1s"] = firstScreen / n / 1.0;
    // A report complete after 2.4 s gives 0.8 here.
    state.counters["complete_ratio_to_3s"] = complete / n / 3.0;
    state.counters["peak_ratio_to_100MB"] = peak / 100;
    g_view = nullptr;
}

void BM_EventLogReport(benchmark::State& state) {
    RunReport(state, CEventLogFilter::AllEvents());
}
BENCHMARK(BM_EventLogReport)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_FilteredEventLog(benchmark::State& state) {
    const CLogFilterFragment none;
    RunReport(state, JoinEventLogFilter(none, TypesFragment({4}), none, none, none));
}
BENCHMARK(BM_FilteredEventLog)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_OpenEventLogMenu(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        // The time covers building and destroying the menu. The fixture is fetched first because
        // the menu needs its cardholders and controllers.
        CMenuEventLog menu;
        benchmark::DoNotOptimize(&menu);
    }
}
BENCHMARK(BM_OpenEventLogMenu)->Iterations(3)->Unit(benchmark::kMillisecond);

// Opening the installation's recordsets, with the 500,000-row log and with an empty one.
void BM_OpenInstallation(benchmark::State& state) {
    Installation& in = Shared();
    const QString full = in.folder.path() + QStringLiteral("/Database");
    static QTemporaryDir emptyLog;
    const QString empty = emptyLog.path() + QStringLiteral("/Database");
    // The folder is static and outlives one call, so the copy is made only if an earlier call has
    // not made it.
    if (!QFileInfo::exists(empty)) {
        QDir().mkpath(empty);
        for (const QString& name : QDir(full).entryList(QDir::Files))
            QFile::copy(full + u'/' + name, empty + u'/' + name);
        QTemporaryDir fresh;
        CreateNewInstallationDatabases(fresh.path(), QStringLiteral("1234"));
        // The two installations are to differ in the log alone. The full log is removed first
        // because QFile::copy does not overwrite an existing file.
        QFile::remove(empty + QStringLiteral("/EventLog.mdb"));
        QFile::copy(fresh.path() + QStringLiteral("/EventLog.mdb"), empty + QStringLiteral("/EventLog.mdb"));
    }
    auto openOnce = [](const QString& folder) {
        // Closing comes before the timer starts, so the counters hold the opening alone; the
        // benchmark's own time includes both.
        CloseGlobalRecordsets(false);
        QElapsedTimer timer;
        timer.start();
        OpenGlobalRecordsets(folder);
        return double(timer.nsecsElapsed()) / 1e9;
    };
    // An uncounted opening, so that in the loop each opening of the full installation follows a
    // closing of the empty one, and the reverse.
    openOnce(empty);
    double withLog = 0, withoutLog = 0;
    for (auto _ : state) {
        withLog += openOnce(full);
        withoutLog += openOnce(empty);
    }
    // Leaves the global recordsets on the full log, which users of Shared expect and which the
    // fixture would not open again.
    openOnce(full);
    state.counters["open_500k_ms"] = withLog * 1000 / double(state.iterations());
    state.counters["open_empty_ms"] = withoutLog * 1000 / double(state.iterations());
    // 120 ms with the log against 100 ms without is a ratio of 1.2 and shows as 1.0, just on
    // target.
    state.counters["ratio_to_1.2x"] = withLog / withoutLog / 1.2;
}
BENCHMARK(BM_OpenInstallation)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The document and the message boxes live in a static that is destroyed after main, so the
    // global pointers to them are cleared here and the recordsets closed while their folder still
    // exists.
    return RunWidgetBenchmarks(argc, argv, [] {
        SetActiveDoc(nullptr);
        CloseGlobalRecordsets(false);
        SetMessageBoxService(nullptr);
    });
}
