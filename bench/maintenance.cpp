// Database upkeep of a large installation: splitting and clearing an event log of 500,000 rows, and
// compacting an installation of 5,000 cardholders and 20,000 cards with eight controllers.
#include "BenchMain.h"
#include "InstallationBuilder.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DatabaseMaintenance.h"
#include "application/ProgramFiles.h"
#include "corvane/Wiring.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/TKPageFile.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Counts the boxes instead of showing them.
class SilentBoxes : public CMessageBoxService {
public:
    // Answers as a person agreeing would: OK to an OK/Cancel box and Yes to every other kind. The
    // type is masked first because the same number also carries icon and button flags. Without an
    // answer at once, a box raised by a timed operation would stall the run.
    int Show(const QString&, const QString&, unsigned int type) override {
        ++count;
        return (type & MB_TYPEMASK) == MB_OKCANCEL ? IDOK : IDYES;
    }
    int count = 0;
};

// A scratch installation with its document open. Members are destroyed in reverse order, so the
// temporary folder, declared first, outlives the document and the box service.
struct Installation {
    QTemporaryDir home;
    CCVDoc doc;
    SilentBoxes boxes;

    // The box service and settings folder are set before the document opens, so opening it neither
    // waits on a box nor uses the user's own settings. The template comes before the installation
    // that is written after it.
    Installation() {
        SetMessageBoxService(&boxes);
        CSettingsStore::SetUserFolder(home.filePath(QStringLiteral("config")));
        theApp.m_strProgramFolder = home.path();
        QDir().mkpath(home.filePath(QStringLiteral("Installations")));
        EnsureNewInstallationTemplate(home.path(), QStringLiteral("908070"));
        const QString folder = home.filePath(QStringLiteral("Installations/Bench"));
        WriteEmptyInstallation(folder, QStringLiteral("Bench.cvi"), QStringLiteral("Bench"),
                               QStringLiteral("908070"));
        doc.OnOpenDocument(folder + QStringLiteral("/Bench.cvi"));
    }
    // The document closes while its folder still exists and boxes are still answered. The service
    // is unregistered last, before the object it points to is destroyed.
    ~Installation() {
        doc.OnCloseDocument();
        SetMessageBoxService(nullptr);
    }

    QString LiveLog() const { return doc.BuildPath(PATH_DATABASE, QStringLiteral("EventLog.mdb")); }

    // n events, one a minute from 1 January 2007, in one statement per row and one transaction.
    void FillEventLog(int n) {
        // The rows go in by SQL, past the recordset, so the recordset is queried again at the end.
        // With n = 500,000 the last event falls 499,999 minutes after the start, on 14 December
        // 2007 at 05:19.
        auto file = g_setEventLog.File();
        file->BeginTrans();
        QSqlQuery insert(file->Database());
        file->Prepare(
            insert, QStringLiteral("INSERT INTO Eventlog (Time, Type, NetNode, Door) VALUES (?, 4, 17, 1)"));
        const QDateTime start(QDate(2007, 1, 1), QTime(0, 0));
        for (int i = 0; i < n; ++i) {
            insert.bindValue(0, DateTimeToStored(start.addSecs(qint64(i) * 60)));
            CDatabaseFile::Run(insert);
        }
        file->CommitTrans();
        file->NoteWrite();
        g_setEventLog.Requery();
    }

    // Puts the saved live log back and removes the archives, outside the timing.
    void RestoreEventLog(const QString& saved) {
        // The recordset is closed first so that it does not hold the log file while that file is
        // replaced.
        g_setEventLog.Close();
        QDir logs(doc.BuildPath(PATH_EVENT_LOGS, QString()));
        for (const QString& name : logs.entryList(QDir::Files))
            logs.remove(name);
        // QFile::copy does not overwrite, so the changed log must be gone before the saved one is
        // copied in.
        QFile::remove(LiveLog());
        QFile::copy(saved, LiveLog());
        g_setEventLog.Open();
        g_setEventLog.Requery();
    }
};

// Runs one event-log operation per iteration on a log of state.range(0) rows, put back between them.
template <class Operation>
void RunOnEventLog(benchmark::State& state, Operation operation) {
    Installation installation;
    installation.FillEventLog(int(state.range(0)));
    const QString saved = installation.home.filePath(QStringLiteral("EventLog.saved"));
    // The log is closed while it is copied, so that the saved file is a complete one, then opened
    // again for the first iteration.
    g_setEventLog.Close();
    QFile::copy(installation.LiveLog(), saved);
    g_setEventLog.Open();
    for (auto _ : state) {
        operation(installation.doc);
        state.PauseTiming();
        installation.RestoreEventLog(saved);
        state.ResumeTiming();
    }
}

// At one event a minute, the 165 days before 15 June hold 165 * 1440 = 237,600 of the 500,000
// rows.
void BM_SplitEventLog(benchmark::State& state) {
    // About half the events lie before 15 June 2007.
    RunOnEventLog(state, [](CCVDoc& doc) { SplitEventLog(doc, QStringLiteral("06/15/07")); });
}
BENCHMARK(BM_SplitEventLog)->Arg(500000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ClearEventLog(benchmark::State& state) {
    RunOnEventLog(state, [](CCVDoc& doc) { ClearEventLog(doc); });
}
BENCHMARK(BM_ClearEventLog)->Arg(500000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Everything before the loop is set-up and is not timed; the iterations all compact the same
// installation.
void BM_Optimize(benchmark::State& state) {
    Installation installation;
    {
        // Each table is filled within one transaction, which saves a separate commit for each row.
        CTransaction transaction(g_setTarviks2);
        for (int node = 1; node <= 8; ++node) {
            AddController(installation.doc, g_setTarviks2, {.nodeId = 1, .net = 1, .node = uint8_t(node)});
        }
        transaction.Commit();
    }
    const int cardholders = int(state.range(0));
    const int cards = int(state.range(1));
    {
        CTransaction transaction(g_setUsers2);
        for (int user = 1; user <= cardholders; ++user) {
            g_setUsers2.AddNew();
            g_setUsers2.m_UserID = user;
            g_setUsers2.m_LastName = QStringLiteral("Name%1").arg(user);
            g_setUsers2.m_Active = true;
            g_setUsers2.Update();
        }
        transaction.Commit();
    }
    {
        CTransaction transaction(g_setCards);
        for (int i = 0; i < cards; ++i) {
            g_setCards.AddNew();
            g_setCards.m_IDNumber = 1000 + i;
            // Cards are dealt out in turn: with 5,000 cardholders, cards 1000, 6000, 11000 and
            // 16000 go to cardholder 1, and everybody ends with four.
            g_setCards.m_UserID = 1 + i % cardholders;
            g_setCards.Update();
        }
        transaction.Commit();
    }
    for (auto _ : state)
        OptimizeDatabases(installation.doc);
}
BENCHMARK(BM_Optimize)->Args({5000, 20000})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when a GUI application object is constructed, so it has to be set
    // before the runner starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunBenchmarks(argc, argv, WireCorvane);
}
