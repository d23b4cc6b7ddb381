// Compaction step by step, and clearing and splitting the event log. No event leaves the live log
// before its archive is complete, and an existing archive is never replaced.

#include "application/DatabaseMaintenance.h"

#include "application/CVDoc.h"
#include "database/BusyCursor.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/CardChain.h"
#include "memory_image/EntryCodeChain.h"
#include "memory_image/TransmitterChain.h"
#include "platform/MessageBox.h"
#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

QString DatabaseFolder(const CCVDoc& doc) {
    return CDatabaseFile::ResolveCase(doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database")));
}

// Opens a recordset of the installation's database folder and reads its rows.
void Reopen(CRecordset& set, const QString& folder) {
    // An open set is left as it is: its rows are not read again and the folder is not applied to
    // it. That lets ReopenAll and the purge call this for any set without checking first.
    if (set.IsOpen())
        return;
    set.m_strFolder = folder;
    set.Open();
    set.Requery();
}

// A file reaches the disk before its name is taken for an archive, and a new name before the
// events it replaces go.
bool SyncPath(const QString& path, bool folder) {
    // Read access is enough for fsync. For a folder, O_DIRECTORY makes the open fail when the path
    // names something else, and the caller then gets false.
    const int fd =
        ::open(QFile::encodeName(path).constData(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Gives the complete file a second name that must not exist yet: an archive is never replaced.
bool LinkNew(const QString& from, const QString& to) {
    // link() fails when the target name exists, so the test and the naming are one step. A rename
    // would silently replace an older archive.
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// --- Optimize ---

enum class EGuard {
    Description, // steps 1-9: the error's description, then the next step
    Report,      // step 10: the error reports itself, then the next step
    None,        // steps 11 and 12: the error ends the whole run
};

// Work done before a step's sets are closed. EntryCodes stands for two things: purging the rows
// marked as deleted and then freeing the chain.
enum class EExtra { None, CardChain, TransmitterChain, EntryCodes };

// One row of the plan in COptimizer::Run: a database file and the sets reading from it, which are
// to be closed before that file is compacted.
struct SOptimizeStep {
    const char* file;
    std::vector<CRecordset*> sets;
    EGuard guard;
    EExtra extra;
    bool onlyWhenOpen; // the scratch directory table is reopened only when it was open
};

// Runs the plan one file at a time. DoStep does the extra work, closes the sets and compacts;
// RunStep applies the step's guard to an error and opens the closed sets again. The list of closed
// sets belongs to RunStep, so it survives an exception out of DoStep.
class COptimizer {
public:
    explicit COptimizer(CCVDoc& doc) : m_doc(doc), m_folder(DatabaseFolder(doc)) {}

    // False when step 11 or 12 throws or memory runs out. Database errors in steps 1 to 10 are
    // shown to the user, but the run goes on and can still return true.
    bool Run();

private:
    void RunStep(const SOptimizeStep& step);
    void DoStep(const SOptimizeStep& step, std::vector<CRecordset*>& closed);
    void CloseSet(const SOptimizeStep& step, CRecordset* set, std::vector<CRecordset*>& closed);
    void FreeChain(EExtra extra);
    void PurgeDeletedEntryCodes();
    void ReopenAll();
    void MarkChainsFreed();

    CCVDoc& m_doc;
    QString m_folder;
    // Taken before the first step, because step 2 closes that set and ReopenAll could no longer
    // tell whether it had been open.
    bool m_bTempDirectoryOpen = false;
    bool m_bChainFreed = false;
};

void COptimizer::MarkChainsFreed() {
    // The freed chains must reach the controllers again even when a later step fails.
    if (!m_bChainFreed) {
        m_bChainFreed = true;
        m_doc.SetDataToProgram(true);
    }
}

void COptimizer::FreeChain(EExtra extra) {
    const QStringList images = m_doc.ControllerImagePaths();
    switch (extra) {
    case EExtra::CardChain:
        CTKCardChain().DeleteChainInAllImages(images);
        break;
    case EExtra::TransmitterChain:
        CTKTransmitterChain().DeleteChainInAllImages(images);
        break;
    case EExtra::EntryCodes:
        CTKEntryCodeChain().DeleteChainInAllImages(images);
        break;
    // Returns instead of breaking, so a step without a chain does not reach MarkChainsFreed.
    case EExtra::None:
        return;
    }
    MarkChainsFreed();
}

// Handles its own errors, so a failed purge does not end the run even though step 12 has no guard:
// the chain is still freed and the file still compacted.
void COptimizer::PurgeDeletedEntryCodes() {
    try {
        Reopen(g_setEntryCodes, m_folder);
        CTransaction transaction(g_setEntryCodes);
        g_setEntryCodes.File()->Exec(QLatin1String("DELETE FROM ") + QuoteName(QStringLiteral("EntryCodes")) +
                                     QLatin1String(" WHERE ") + QuoteName(QStringLiteral("Deleted")) +
                                     QLatin1String(" <> 0"));
        g_setEntryCodes.File()->NoteWrite();
        transaction.Commit();
        // The rows were deleted by direct SQL, behind the recordset's back, so it has to read them
        // again.
        g_setEntryCodes.Requery();
    } catch (const CDatabaseException& e) {
        ReportGuardedDatabaseError(e);
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    }
}

// Records in closed which sets RunStep must open again. A set enters the list only after Close has
// returned, so one whose Close threw is not in it.
void COptimizer::CloseSet(const SOptimizeStep& step, CRecordset* set, std::vector<CRecordset*>& closed) {
    if (!set->IsOpen()) {
        // A set that was closed beforehand is still listed and thus gets opened by the step,
        // except for the scratch directory table, which stays closed.
        if (!step.onlyWhenOpen)
            closed.push_back(set);
        return;
    }
    if (step.guard != EGuard::Report) {
        set->Close();
        closed.push_back(set);
        return;
    }
    // In the Cards step a failing Close is reported here, and the other set and the compaction
    // still get their turn. Under the other guards the exception leaves DoStep and the compaction
    // is skipped.
    try {
        set->Close();
        closed.push_back(set);
    } catch (const CDatabaseException& e) {
        ReportGuardedDatabaseError(e);
    }
}

void COptimizer::DoStep(const SOptimizeStep& step, std::vector<CRecordset*>& closed) {
    if (step.extra == EExtra::EntryCodes)
        PurgeDeletedEntryCodes();
    FreeChain(step.extra);
    for (CRecordset* set : step.sets)
        CloseSet(step, set, closed);
    m_doc.CompactDatabase(QStringLiteral("DataBase/") + QLatin1String(step.file));
}

void COptimizer::RunStep(const SOptimizeStep& step) {
    std::vector<CRecordset*> closed;
    try {
        DoStep(step, closed);
    } catch (const CDatabaseException& e) {
        // The throw bypasses the reopening loop below, so everything is opened again here first.
        // Run then reports the error and skips the save and the success message.
        if (step.guard == EGuard::None) {
            ReopenAll();
            throw;
        }
        if (step.guard == EGuard::Description)
            AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
        else
            e.ReportError();
    }
    // Also reached after a reported error. If closing g_setUserGroups2 fails in step 8,
    // g_setUsers2 is already listed and is opened again here. Each set has its own try, so one
    // failure does not keep the next one closed.
    for (CRecordset* set : closed) {
        try {
            Reopen(*set, m_folder);
        } catch (const CDatabaseException& e) {
            e.ReportError();
        }
    }
}

// Whatever a failed step left closed is opened again: the installation stays whole.
void COptimizer::ReopenAll() {
    try {
        Reopen(m_doc.m_setNetCommands, m_folder);
        if (m_bTempDirectoryOpen)
            Reopen(g_setTempPhoneEntries, m_folder);
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    OpenGlobalRecordsets(m_folder);
}

bool COptimizer::Run() {
    m_bTempDirectoryOpen = g_setTempPhoneEntries.IsOpen();
    // Two sets in one row share that file, and both must let go of it before it is compacted. The
    // unguarded steps stand last, so an error there finds the other ten already carried out.
    const SOptimizeStep steps[] = {
        {"EntryNumbers2.mdb", {&g_setPhoneEntries2}, EGuard::Description, EExtra::None, false},
        {"EntryNumbersTemp.mdb", {&g_setTempPhoneEntries}, EGuard::Description, EExtra::None, true},
        {"NetCommands.mdb", {&m_doc.m_setNetCommands}, EGuard::Description, EExtra::None, false},
        {"NetworkNodes.mdb", {&g_setTKNetworks}, EGuard::Description, EExtra::None, false},
        {"Tarviks2.mdb", {&g_setTarviks2}, EGuard::Description, EExtra::None, false},
        {"DisplayMessages.mdb", {&g_setDisplayMessages}, EGuard::Description, EExtra::None, false},
        {"ValidationGroups.mdb", {&g_setValidationGroup}, EGuard::Description, EExtra::None, false},
        {"Users2.mdb", {&g_setUsers2, &g_setUserGroups2}, EGuard::Description, EExtra::None, false},
        {"EventLog.mdb", {&g_setEventLog}, EGuard::Description, EExtra::None, false},
        {"Cards.mdb", {&g_setCards, &g_setCardBlocks}, EGuard::Report, EExtra::CardChain, false},
        {"Transmitters.mdb",
         {&g_setTransmitters, &g_setTransmitterBlocks},
         EGuard::None,
         EExtra::TransmitterChain,
         false},
        {"EntryCodes.mdb", {&g_setEntryCodes}, EGuard::None, EExtra::EntryCodes, false},
    };
    bool done = true;
    {
        CBusyCursor wait;
        try {
            for (const SOptimizeStep& step : steps)
                RunStep(step);
        } catch (const CDatabaseException& e) {
            ReportGuardedDatabaseError(e);
            done = false;
        } catch (const std::bad_alloc&) {
            // RunStep does not catch bad_alloc, so its list of closed sets is lost on the way here
            // and ReopenAll has to take its place.
            ReopenAll();
            ReportGuardedMemoryError();
            done = false;
        }
    }
    if (!done)
        return false;
    // Everything is written back and opened again.
    m_doc.OnSaveDocument(m_doc.GetPathName());
    MarkChainsFreed();
    m_doc.SetDataToProgram(true);
    AfxMessageBox(QStringLiteral("The internal database has been optimized."));
    return true;
}

// --- Event log ---

// The one DELETE of rows whose time is at or before (or after) the limit, in one transaction.
void DeleteEvents(CDatabaseFile& file, const QDateTime& limit, bool upToLimit) {
    file.BeginTrans();
    try {
        file.Exec(QLatin1String("DELETE FROM ") + QuoteName(QStringLiteral("Eventlog")) +
                      QLatin1String(" WHERE ") + QuoteName(QStringLiteral("Time")) +
                      QLatin1String(upToLimit ? " <= ?" : " > ?"),
                  {DateTimeToStored(limit)});
        file.CommitTrans();
    } catch (...) {
        file.Rollback();
        throw;
    }
    file.NoteWrite();
}

// The earliest event at or before the limit; invalid when there is none.
QDateTime EarliestEvent(CDatabaseFile& file, const QDateTime& limit) {
    QSqlQuery query(file.Database());
    file.Prepare(query, QLatin1String("SELECT MIN(") + QuoteName(QStringLiteral("Time")) +
                            QLatin1String(") FROM ") + QuoteName(QStringLiteral("Eventlog")) +
                            QLatin1String(" WHERE ") + QuoteName(QStringLiteral("Time")) +
                            QLatin1String(" <= ?"));
    query.addBindValue(DateTimeToStored(limit));
    CDatabaseFile::Run(query);
    // MIN over no rows still returns one row, holding NULL, so next() alone would not reveal an
    // empty interval.
    if (!query.next() || query.value(0).isNull())
        return {};
    return DateTimeFromStored(query.value(0));
}

// January 2, 2024 gives "01 02 24". The parts are joined by spaces because a slash, as in
// SplitDateText, would act as a path separator in the file name.
QString ArchiveDate(const QDate& date) {
    return QString::asprintf("%.2d %.2d %.2d", date.month(), date.day(), date.year() % 100);
}

// Split: the archive is built and named first, the live log loses its older events only then.
class CSplitter {
public:
    CSplitter(CCVDoc& doc, const QDateTime& limit)
        : m_doc(doc), m_limit(limit),
          m_live(
              CDatabaseFile::ResolveCase(QDir(DatabaseFolder(doc)).filePath(QStringLiteral("EventLog.mdb")))),
          m_logs(CDatabaseFile::ResolveCase(doc.BuildPath(PATH_EVENT_LOGS, QString()))),
          m_work(QDir(m_logs).filePath(QStringLiteral("Temp.mdb"))) {}

    void Run();

private:
    bool BuildArchive(const QString& archive);

    CCVDoc& m_doc;
    QDateTime m_limit;
    QString m_live;
    QString m_logs;
    // Must stay declared after m_logs: members are initialised in declaration order, and the
    // constructor builds this path from m_logs.
    QString m_work;
};

bool CSplitter::BuildArchive(const QString& archive) {
    // An exception further down leaves the work file behind, so a leftover from an earlier run is
    // cleared first.
    QFile::remove(m_work);
    CompactDatabaseInto(m_live, m_work);
    {
        auto work = CDatabaseFile::Acquire(m_work);
        DeleteEvents(*work, m_limit, false);
        // VACUUM cannot run inside a transaction; DeleteEvents has committed its own by now. It
        // gives back the space of the newer events just removed from the copy.
        work->Exec(QStringLiteral("VACUUM"));
    }
    const bool named = SyncPath(m_work, false) && LinkNew(m_work, archive);
    // Removes only the work name. When the link succeeded, the archive name still holds the same
    // data.
    QFile::remove(m_work);
    SyncPath(m_logs, true);
    return named;
}

void CSplitter::Run() {
    QDateTime earliest;
    {
        auto live = CDatabaseFile::Acquire(m_live);
        earliest = EarliestEvent(*live, m_limit);
    }
    if (!earliest.isValid()) {
        AfxMessageBox(
            QStringLiteral("There are no events in the Event Log database in the specified interval."));
        return;
    }
    MakeOwnerFolders(m_logs);
    // With a first event on January 2, 2024 and the limit March 15, 2024 the name is "01 02 24 -
    // 03 15 24.mdb".
    const QString archive = QDir(m_logs).filePath(ArchiveDate(earliest.date()) + QStringLiteral(" - ") +
                                                  ArchiveDate(m_limit.date()) + QStringLiteral(".mdb"));
    // The early test spares building a copy in vain; LinkNew still decides if the name appears in
    // the meantime.
    if (QFileInfo::exists(archive) || !BuildArchive(archive)) {
        AfxMessageBox(QStringLiteral("Error in the file structure."));
        return;
    }
    try {
        auto live = CDatabaseFile::Acquire(m_live);
        DeleteEvents(*live, m_limit, true);
    } catch (const CDatabaseException&) {
        // The live log still holds every event: the new archive would only repeat them.
        QFile::remove(archive);
        throw;
    }
    // Kept outside the try above: the older events now exist only in the archive, so an error from
    // here on must not remove it.
    m_doc.CompactDatabase(QStringLiteral("DataBase/EventLog.mdb"));
    AfxMessageBox(QStringLiteral("Splitting of Event Log data base complete."));
}

} // namespace

QString SplitDateText(const QDate& date) {
    return QString::asprintf("%.2d/%.2d/%.2d", date.month(), date.day(),
                             date.year() >= 2000 ? date.year() - 2000 : date.year() - 1900);
}

// Two-digit years below 30 belong to 2000, the others to 1900: "29" is 2029 and "30" is 1930. Text
// such as "02/30/24" passes the pattern but yields an invalid QDate, so callers test isValid().
QDate ParseSplitDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d)$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    const int year = match.captured(3).toInt();
    return QDate(year < 30 ? 2000 + year : 1900 + year, match.captured(1).toInt(), match.captured(2).toInt());
}

bool OptimizeDatabases(CCVDoc& doc) {
    return COptimizer(doc).Run();
}

bool ClearEventLog(CCVDoc& doc) {
    bool cleared = false;
    {
        CBusyCursor wait;
        try {
            Reopen(g_setEventLog, DatabaseFolder(doc));
            CTransaction transaction(g_setEventLog);
            g_setEventLog.File()->Exec(QLatin1String("DELETE FROM ") + QuoteName(QStringLiteral("Eventlog")));
            g_setEventLog.File()->NoteWrite();
            transaction.Commit();
            // Set right after the commit: if Requery then fails, the error is reported, yet the
            // result is still true because the rows are gone.
            cleared = true;
            g_setEventLog.Requery();
        } catch (const CDatabaseException& e) {
            ReportGuardedDatabaseError(e);
        } catch (const std::bad_alloc&) {
            ReportGuardedMemoryError();
        }
    }
    if (cleared)
        AfxMessageBox(QStringLiteral("Event Log Cleared."));
    return cleared;
}

// True means that no exception ended the split. Cases that CSplitter::Run answers with its own
// message, such as an empty interval, count as done too.
bool SplitEventLog(CCVDoc& doc, const QString& dateText) {
    const QDate date = ParseSplitDate(dateText);
    if (!date.isValid()) {
        ReportGuardedDatabaseError(
            CDatabaseException(QStringLiteral("Data type mismatch in criteria expression.")));
        return false;
    }
    const QString folder = DatabaseFolder(doc);
    bool done = false;
    {
        CBusyCursor wait;
        try {
            if (g_setEventLog.IsOpen())
                g_setEventLog.Close();
            // The limit is the first moment of the given day. For 03/15/24 an event of March 14 at
            // 23:59 goes to the archive, while one of March 15 at 00:01 stays in the live log.
            CSplitter(doc, QDateTime(date, QTime(0, 0))).Run();
            done = true;
        } catch (const CDatabaseException& e) {
            ReportGuardedDatabaseError(e);
        } catch (const std::bad_alloc&) {
            ReportGuardedMemoryError();
        }
        // The program's event log is open again on every path.
        try {
            Reopen(g_setEventLog, folder);
        } catch (const CDatabaseException& e) {
            e.ReportError();
        }
    }
    return done;
}
