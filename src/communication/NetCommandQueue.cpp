// The queue on disk: adding, drawing and deleting commands, one controller's writes as a batch,
// and the repair at every open. Files are made durable before their rows are committed.

#include "communication/NetCommandQueue.h"

#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "communication/WireHost.h"
#include "database/DatabaseFile.h"
#include "database/SetNetCommands.h"
#include "platform/DurableFiles.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps each queued command as a table row plus a file named after the row's key, and moves the
// two in opposite orders: storing syncs the file before the row is committed, deleting drops the
// row before the file. Reads go through the shared recordset or through queries of their own, and
// the deletes act on the recordset's current row. A batch holds one transaction from its
// construction until Commit or Abort, and files brought alongside it get their names from
// NameCommittedFiles afterwards. Recover settles rows and files at opening, and has to read the
// whole table before it may sweep the folder.
const QString kTable = QStringLiteral("NetCommands");
// The files the last committed batch brought along, by path from the queue folder, until they have
// their names. A queue written before the table existed simply has none.
const QString kNamedTable = QStringLiteral("NamedAfterCommit");

QString Column(const char* name) {
    return QuoteName(QString::fromLatin1(name));
}

// Writes the file whole under path and starts its way to the disk; the batch's commit waits for
// it.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    // O_TRUNC empties a file left under the same name, so no old tail can follow the new bytes.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = WriteAllBytes(fd, bytes);
    if (ok)
        StartWriteBack(fd);
    // close stands left of the && so that it runs after a failed write too; the other way round
    // the descriptor would leak. Its own failure counts, since a file system may report a write
    // error only here.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

// rename replaces an existing target in one step, so a reader finds the old file or the new one.
// It cannot cross file systems, which holds here because both names lie in the same folder.
bool Rename(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The result is dropped: a file that is already gone is what the caller wants.
void Remove(const QString& path) {
    ::unlink(QFile::encodeName(path).constData());
}

// "NetCommands12.dat" becomes "NetCommands12.dat.tmp", a name that NetCommandFileName cannot give,
// so Recover treats such a file as a leftover.
QString TempName(const QString& name) {
    return name + QStringLiteral(".tmp");
}

} // namespace

// Key 12 gives "NetCommands12.dat", without padding. The deletes and Recover compare a row's
// stored name with this one before they use it, so other text in the column cannot lead them to
// another file.
QString NetCommandFileName(long netCommandId) {
    return QString::asprintf("NetCommands%ld.dat", netCommandId);
}

CNetCommandQueue::CNetCommandQueue(CSetNetCommands& set, int& netCommandCount, QString folder)
    : m_set(set), m_count(netCommandCount), m_folder(std::move(folder)) {
    // "/data/site/queue//" becomes "/data/site/queue", while a lone "/" stays. FilePath adds its
    // own separator, and PathOf takes the parent folder from this path; with a slash at the end it
    // would get the queue folder itself.
    while (m_folder.size() > 1 && m_folder.endsWith(QLatin1Char('/')))
        m_folder.chop(1);
}

// Has a lasting effect on the shared recordset: sort and filter are set and the rows read anew,
// which leaves it on the lowest key. DeleteAllNetCommands and DeleteNodeCommands build on that
// position.
bool CNetCommandQueue::IsNetCommandQueueEmpty() {
    m_set.m_strSort = SortBy(QStringLiteral("NetCommandID"));
    m_set.m_strFilter = Crit("NetCommandID") != 0;
    m_set.Requery();
    return m_set.IsEOF();
}

void CNetCommandQueue::BlankErrorLine() {
    WireHost().SetCommErrorText(QString(25, QLatin1Char(' ')));
}

bool CNetCommandQueue::AddNetCommand(const CCommCommand& command) {
    try {
        CBatch batch(*this);
        CCommCommand copy = command;
        // A failed store skips Commit, and the batch's destructor then takes the row back. The
        // copy is there because StoreCommand takes a reference it may change.
        return batch.StoreCommand(copy) && batch.Commit();
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
}

bool CNetCommandQueue::DeleteNetCommand(long netCommandId) {
    QString fileName;
    try {
        if (!m_set.FindFirst(Crit("NetCommandID") == qint64(netCommandId)))
            return false;
        // Taken while the row is still current; after the delete the recordset need not describe
        // it any more.
        fileName = m_set.m_FileName;
        // The row goes first: a crash in between leaves a file without a row, which opening removes.
        try {
            m_set.Delete();
        } catch (const CDatabaseException& e) {
            e.ReportError();
            return true; // the row stays, and with it its file
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
    // A row that names some other file loses only its row; that file is left alone here.
    if (fileName == NetCommandFileName(netCommandId))
        Remove(FilePath(fileName));
    m_count = std::max(0, m_count - 1);
    return true;
}

bool CNetCommandQueue::BeginDeleteNetCommand(long netCommandId, CPendingDelete& pending) {
    // Reset first, so that each return before the end leaves open false and FinishDelete has
    // nothing to do.
    pending = CPendingDelete();
    const auto file = m_set.File();
    if (!file)
        return false;
    try {
        if (!m_set.FindFirst(Crit("NetCommandID") == qint64(netCommandId)))
            return false;
        pending.netCommandId = netCommandId;
        pending.removeFile = m_set.m_FileName == NetCommandFileName(netCommandId);
        // Begun only once the row is found, so the return for a missing row leaves no transaction
        // open.
        file->BeginTrans();
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
    // A try of its own: from here on a transaction is open, and a failed delete has to roll it
    // back.
    try {
        m_set.Delete();
    } catch (const CDatabaseException& e) {
        e.ReportError();
        try {
            file->Rollback();
        } catch (const CDatabaseException&) {
        }
        return true; // the row stays, and with it its file
    }
    pending.open = true;
    // The count drops before the delete is durable, in step with what reads of the queue now see.
    // FinishDelete adds the one back if the commit fails.
    m_count = std::max(0, m_count - 1);
    return true;
}

void CNetCommandQueue::FinishDelete(CPendingDelete& pending) {
    if (!pending.open)
        return;
    // Cleared before the commit, so a second call with the same pending delete neither commits nor
    // removes anything again.
    pending.open = false;
    const auto file = m_set.File();
    if (!file)
        return; // closed: the connection took the delete back with it
    try {
        file->CommitTrans();
    } catch (const CDatabaseException& e) {
        e.ReportError();
        try {
            file->Rollback();
        } catch (const CDatabaseException&) {
        }
        // The row is queued again: the recordset and the count must find it.
        ++m_count;
        try {
            m_set.Requery();
        } catch (const CDatabaseException&) {
        }
        return;
    }
    // A crash before this line leaves a file without a row, which opening removes.
    if (pending.removeFile)
        Remove(FilePath(NetCommandFileName(pending.netCommandId)));
}

// Deletes, in one transaction, every row from the current one to the end that matches, then their
// files.
void CNetCommandQueue::DeleteCurrentRows(const std::function<bool()>& matches) {
    // Names are only collected inside the transaction. If a delete or the commit throws, no file
    // has been touched and the count is unchanged.
    std::vector<QString> files;
    int deleted = 0;
    {
        CTransaction transaction(m_set);
        // The caller must have placed the recordset on the first row to examine; matches reads the
        // fields of the current row.
        for (; !m_set.IsEOF(); m_set.MoveNext()) {
            if (!matches())
                continue;
            if (m_set.m_FileName == NetCommandFileName(m_set.m_NetCommandID))
                files.push_back(m_set.m_FileName);
            m_set.Delete();
            ++deleted;
        }
        transaction.Commit();
    }
    for (const QString& file : files)
        Remove(FilePath(file));
    m_count = std::max(0, m_count - deleted);
}

void CNetCommandQueue::DeleteNodeCommands(uint8_t net, uint8_t node) {
    try {
        if (!IsNetCommandQueueEmpty()) {
            // Moves to the node's first row, so the loop need not walk the rows before it. With no
            // such row the method ends here and the error line keeps its text.
            if (!m_set.FindFirst(Crit("Net") == net && Crit("Node") == node))
                return;
            // Rows of other nodes may lie in between in key order, so each one is still tested.
            DeleteCurrentRows([&] { return m_set.m_Net == net && m_set.m_Node == node; });
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        try {
            // Brings the recordset back in line with the table after a delete that stopped
            // halfway.
            m_set.Requery();
        } catch (const CDatabaseException&) {
        }
        return;
    }
    BlankErrorLine();
}

bool CNetCommandQueue::DeleteAllNetCommands() {
    try {
        // The recordset stands on its first row after the check, so a condition that accepts each
        // row empties the whole queue.
        if (!IsNetCommandQueueEmpty())
            DeleteCurrentRows([] { return true; });
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
    BlankErrorLine();
    return true;
}

bool CNetCommandQueue::ClearNetCommands() {
    try {
        if (!IsNetCommandQueueEmpty()) {
            // One statement instead of a delete per row. It goes past the recordset, which would
            // still hold the old rows without the Requery below.
            m_set.File()->Exec(QLatin1String("DELETE FROM ") + QuoteName(kTable));
            m_set.File()->NoteWrite();
            m_set.Requery();
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
    m_count = 0;
    namespace fs = std::filesystem;
    // The error_code forms keep this loop from throwing on file errors: a missing folder just ends
    // it, and an entry that cannot be removed does not stop the others. Whatever lies in the
    // folder goes, subfolders included, and only after the rows were deleted.
    std::error_code error;
    for (fs::directory_iterator it(fs::path(QFile::encodeName(m_folder).toStdString()), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
    }
    return true;
}

// Gives 0 for a network without rows and also after a database error, which is reported.
int CNetCommandQueue::CountNetCommands(uint8_t net) {
    try {
        if (IsNetCommandQueueEmpty())
            return 0;
        QSqlQuery query(m_set.File()->Database());
        m_set.File()->Prepare(query, QLatin1String("SELECT COUNT(*) FROM ") + QuoteName(kTable) +
                                         QLatin1String(" WHERE ") + Column("Net") + QLatin1String(" = ?"));
        query.addBindValue(int(net));
        CDatabaseFile::Run(query);
        return query.next() ? query.value(0).toInt() : 0;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return 0;
    }
}

bool CNetCommandQueue::HasNodeCommand(uint8_t net, uint8_t node) {
    try {
        if (IsNetCommandQueueEmpty())
            return false;
        // Leaves the recordset on the row it found.
        return m_set.FindFirst(Crit("Net") == net && Crit("Node") == node);
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
}

bool CNetCommandQueue::NextNodeCommand(uint8_t net, uint8_t node, long& netCommandId) {
    if (!m_set.IsOpen())
        return false;
    try {
        // A query of its own, so the recordset keeps its place. With rows 7 and 12 for the node
        // this draws 7, and 12 once 7 is deleted. When nothing is found netCommandId keeps its old
        // value.
        QSqlQuery query(m_set.File()->Database());
        m_set.File()->Prepare(
            query, QLatin1String("SELECT ") + Column("NetCommandID") + QLatin1String(" FROM ") +
                       QuoteName(kTable) + QLatin1String(" WHERE ") + Column("Net") +
                       QLatin1String(" = ? AND ") + Column("Node") + QLatin1String(" = ? ORDER BY ") +
                       Column("NetCommandID") + QLatin1String(" LIMIT 1"));
        query.addBindValue(int(net));
        query.addBindValue(int(node));
        CDatabaseFile::Run(query);
        if (!query.next())
            return false;
        netCommandId = long(query.value(0).toLongLong());
        return true;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
}

void CNetCommandQueue::EnsureNodeIndex() {
    if (!m_set.IsOpen())
        return;
    try {
        // Net and Node come first because the draw compares them for equality; within one node the
        // keys then lie in order, so the first entry is the answer without a sort.
        m_set.File()->Exec(QLatin1String("CREATE INDEX IF NOT EXISTS ") +
                           QuoteName(QStringLiteral("NetCommandsByNode")) + QLatin1String(" ON ") +
                           QuoteName(kTable) + QLatin1String(" (") + Column("Net") + QLatin1String(", ") +
                           Column("Node") + QLatin1String(", ") + Column("NetCommandID") +
                           QLatin1String(")"));
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// With the queue in "/data/site/queue", "/data/site/images/a.bin" is recorded as
// "../images/a.bin".
QString CNetCommandQueue::PathFromFolder(const QString& path) const {
    return QDir(m_folder).relativeFilePath(path);
}

QString CNetCommandQueue::PathOf(const QString& fromFolder) const {
    // Only inside the installation the queue folder lies in.
    const QString path = QDir::cleanPath(QDir(m_folder).absoluteFilePath(fromFolder));
    // For "/data/site/queue" this is "/data/site". A record "../../other/x" cleans to
    // "/data/other/x" and gives an empty path. The slash in the comparison keeps a neighbour such
    // as "/data/site2" out, and cleanPath has to come first so that no ".." is left to slip past
    // it.
    const QString installation = QFileInfo(m_folder).absolutePath();
    return path.startsWith(installation + QLatin1Char('/')) ? path : QString();
}

bool CNetCommandQueue::NameCommittedFiles() {
    const auto file = m_set.IsOpen() ? m_set.File() : nullptr;
    if (!file)
        return true;
    std::vector<QString> targets;
    try {
        // Asks for the table first, since selecting from one that does not exist would be an error
        // rather than an empty result.
        QSqlQuery table(file->Database());
        file->Prepare(table,
                      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"));
        table.addBindValue(kNamedTable);
        CDatabaseFile::Run(table);
        if (!table.next())
            return true;
        table.finish();
        QSqlQuery rows(file->Database());
        rows.setForwardOnly(true);
        file->Prepare(rows, QLatin1String("SELECT ") + Column("Path") + QLatin1String(" FROM ") +
                                QuoteName(kNamedTable));
        CDatabaseFile::Run(rows);
        while (rows.next())
            targets.push_back(rows.value(0).toString());
        // The paths are all in memory by now, so no read is open on the table when its rows are
        // deleted below.
        rows.finish();
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
    if (targets.empty())
        return true;
    std::set<QString> folders;
    for (const QString& name : targets) {
        const QString target = PathOf(name);
        if (target.isEmpty())
            continue;
        const QString temporary = TempName(target);
        // lstat does not follow links, so a symbolic link under the temporary name is not a
        // regular file and is passed over. A repeated run finds no temporary file for names
        // already given and goes on.
        struct stat status {};
        // Already named, or never written: nothing to do.
        if (::lstat(QFile::encodeName(temporary).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // A file that cannot take its name goes: the caller treats its absence as nothing known.
        if (!Rename(temporary, target))
            Remove(temporary);
        folders.insert(QFileInfo(target).path());
    }
    // The folders are synced before the record is cleared. The other way round, a power loss could
    // undo a rename with no record left to repeat it.
    for (const QString& folder : folders)
        SyncFolder(folder);
    try {
        file->Exec(QLatin1String("DELETE FROM ") + QuoteName(kNamedTable));
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
    return true;
}

std::vector<uint8_t>
CNetCommandQueue::Recover(const std::function<bool(const std::vector<uint8_t>& lost)>& beforeDelete) {
    // Before any row is judged: a copy forgotten below for a lost row must not come back.
    NameCommittedFiles();
    // A set, so a node that loses several rows is named once.
    std::set<uint8_t> lost;
    std::set<QString> keep;
    try {
        struct Row {
            qint64 id;
            QString fileName;
            uint8_t net;
            uint8_t node;
        };
        // Copied out first, so that the query is gone before files are loaded and rows deleted.
        std::vector<Row> rows;
        {
            QSqlQuery query(m_set.File()->Database());
            query.setForwardOnly(true);
            m_set.File()->Prepare(query, QLatin1String("SELECT ") + Column("NetCommandID") + ", " +
                                             Column("FileName") + ", " + Column("Net") + ", " +
                                             Column("Node") + QLatin1String(" FROM ") + QuoteName(kTable));
            CDatabaseFile::Run(query);
            while (query.next())
                rows.push_back({query.value(0).toLongLong(), query.value(1).toString(),
                                uint8_t(query.value(2).toInt()), uint8_t(query.value(3).toInt())});
        }
        std::vector<qint64> bad;
        for (const Row& row : rows) {
            CCommCommand command(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            // The file must be a sound write for the node its row names.
            if (row.fileName == NetCommandFileName(long(row.id)) &&
                command.Load(FilePath(row.fileName), long(row.id)) &&
                command.ucDestAddress == MakeNodeAddress(row.net, row.node)) {
                keep.insert(row.fileName);
                continue;
            }
            bad.push_back(row.id);
            // Network 2, node 3 gives 0x23.
            lost.insert(uint8_t((row.net & 0x0F) << 4 | (row.node & 0x0F)));
        }
        // After a refusal the rows stay, but their nodes are still returned. Their files are not
        // in keep and go in the sweep, so the next opening finds these rows bad again.
        if (!bad.empty() && beforeDelete && !beforeDelete(std::vector<uint8_t>(lost.begin(), lost.end())))
            bad.clear();
        // Ten rows with two bad ones give 8, or 10 after a refusal.
        m_count = int(rows.size() - bad.size());
        if (!bad.empty()) {
            auto file = m_set.File();
            CTransaction transaction(m_set);
            for (qint64 id : bad)
                file->Exec(QLatin1String("DELETE FROM ") + QuoteName(kTable) + QLatin1String(" WHERE ") +
                               Column("NetCommandID") + QLatin1String(" = ?"),
                           {id});
            transaction.Commit();
            file->NoteWrite();
            m_set.Requery();
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        // Leaves before the sweep: keep may be incomplete here, and the files of good rows would
        // be removed as leftovers.
        return {};
    }
    // Only now that the rows are settled: a file no row names is a leftover of an interrupted store
    // or delete.
    const QDir folder(m_folder);
    // Hidden and System add entries that QDir would otherwise pass over. Subfolders are not listed
    // and stay.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!keep.count(name))
            Remove(FilePath(name));
    return std::vector<uint8_t>(lost.begin(), lost.end());
}

// --- one controller's commands ---

struct CNetCommandQueue::CBatch::Impl {
    // Declared before the queries, so they are destroyed first and the database file outlives
    // them.
    std::shared_ptr<CDatabaseFile> file;
    QSqlQuery insert;
    QSqlQuery name;
    bool inTransaction = false;
    explicit Impl(std::shared_ptr<CDatabaseFile> f)
        : file(std::move(f)), insert(file->Database()), name(file->Database()) {}
};

CNetCommandQueue::CBatch::CBatch(CNetCommandQueue& queue) : m_queue(queue) {
    auto file = queue.m_set.File();
    if (!file)
        throw CDatabaseException(QStringLiteral("Operation is not allowed when the object is closed."));
    m_pImpl = new Impl(file);
    // The file name starts empty because it contains the key, which exists only after the insert;
    // the second statement fills it in.
    file->Prepare(m_pImpl->insert, QLatin1String("INSERT INTO ") + QuoteName(kTable) + " (" +
                                       Column("FileName") + ", " + Column("Net") + ", " + Column("Node") +
                                       QLatin1String(") VALUES ('', ?, ?)"));
    file->Prepare(m_pImpl->name, QLatin1String("UPDATE ") + QuoteName(kTable) + " SET " + Column("FileName") +
                                     QLatin1String(" = ? WHERE ") + Column("NetCommandID") +
                                     QLatin1String(" = ?"));
    file->BeginTrans();
    m_pImpl->inTransaction = true;
}

CNetCommandQueue::CBatch::~CBatch() {
    if (!m_bDone)
        Abort();
    delete m_pImpl;
}

bool CNetCommandQueue::CBatch::StoreRun(uint8_t nodeAddress, std::vector<uint8_t> payload) {
    CCommCommand command(WRITE_MEMORY_COMMAND, nodeAddress, std::move(payload));
    return StoreCommand(command);
}

bool CNetCommandQueue::CBatch::StoreCommand(CCommCommand& command) {
    // One failed store spoils the batch: later stores and Commit refuse, so a caller that
    // overlooked the failure cannot commit part of a controller's commands.
    if (m_bFailed || m_bDone)
        return false;
    try {
        WireHost().BeforeStoreCommand(command.ucDestAddress);
        // The address holds the network in its high four bits and the node in the low four: 0x23
        // is stored as Net 2, Node 3.
        m_pImpl->insert.bindValue(0, int(command.ucDestAddress >> 4 & 0x0F));
        m_pImpl->insert.bindValue(1, int(command.ucDestAddress & 0x0F));
        CDatabaseFile::Run(m_pImpl->insert);
        const qint64 id = m_pImpl->insert.lastInsertId().toLongLong();
        m_pImpl->insert.finish();
        const QString fileName = NetCommandFileName(long(id));
        m_pImpl->name.bindValue(0, fileName);
        m_pImpl->name.bindValue(1, id);
        CDatabaseFile::Run(m_pImpl->name);
        m_pImpl->name.finish();
        m_pImpl->file->NoteWrite();
        // The record as the queue keeps it: the key lives in the row only. Written under a temporary
        // name and named at once: a name given before the syncs reaches the disk with the file's own
        // sync, where one given after them would wait for a journal commit of its own. Until the
        // rows are committed no row names it, so a crash leaves a file that opening removes.
        const QString temporary = m_queue.FilePath(TempName(fileName));
        if (!WriteFile(temporary, command.ToArchive())) {
            m_bFailed = true;
            return false;
        }
        if (!Rename(temporary, m_queue.FilePath(fileName))) {
            Remove(temporary);
            m_bFailed = true;
            return false;
        }
        // Listed only under its final name. The failures above have already removed their own
        // temporary file, so Abort has just the listed ones to clear.
        m_files.push_back(fileName);
        return true;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        m_bFailed = true;
        return false;
    }
}

bool CNetCommandQueue::CBatch::Commit() {
    return Commit({}, nullptr, {});
}

bool CNetCommandQueue::CBatch::Commit(const std::vector<QString>& alongside, std::vector<bool>* durable,
                                      const std::function<bool()>& beforeRows) {
    // Filled before the first return, so the caller gets one entry per file on each path out.
    if (durable)
        durable->assign(alongside.size(), false);
    if (m_bFailed || m_bDone)
        return false;
    // Files first, complete and durable under their final names; then the rows. The caller's files
    // are synced in the same wave: the disk takes the waits together.
    std::vector<QString> paths;
    paths.reserve(m_files.size() + alongside.size());
    for (const QString& name : m_files)
        paths.push_back(m_queue.FilePath(name));
    // Synced under their temporary names, because they may not take the final ones before the rows
    // are committed.
    for (const QString& path : alongside)
        paths.push_back(TempName(path));
    const std::vector<bool> synced = SyncFiles(paths);
    // The results follow the order of paths, command files first. With 3 command files and 2
    // alongside, entries 3 and 4 go to durable 0 and 1.
    if (durable)
        std::copy(synced.begin() + std::ptrdiff_t(m_files.size()), synced.end(), durable->begin());
    // Only the command files decide. A file alongside that could not be synced is merely left out
    // of the record, and the commit goes on.
    bool ok = std::all_of(synced.begin(), synced.begin() + std::ptrdiff_t(m_files.size()),
                          [](bool done) { return done; });
    // Syncing the folder makes the new names durable, not just the contents. The chain stops at
    // the first failure, so beforeRows runs only when the command files are settled.
    ok = ok && (m_files.empty() || SyncFolder(m_queue.m_folder));
    ok = ok && (!beforeRows || beforeRows());
    if (!ok) {
        m_bFailed = true;
        Abort();
        return false;
    }
    try {
        // The durable files are named with the rows: a crash after the commit still names them.
        std::vector<QString> named;
        for (size_t i = 0; i < alongside.size(); ++i)
            if (synced[m_files.size() + i])
                named.push_back(m_queue.PathFromFolder(alongside[i]));
        if (!named.empty()) {
            const auto& file = m_pImpl->file;
            file->Exec(QLatin1String("CREATE TABLE IF NOT EXISTS ") + QuoteName(kNamedTable) +
                       QLatin1String(" (") + Column("Path") + QLatin1String(" TEXT NOT NULL)"));
            // The record holds one batch at a time. NameCommittedFiles must have run for the one
            // before, or its files would lose their claim to a name. This delete is part of the
            // transaction, so a rollback restores the earlier record.
            file->Exec(QLatin1String("DELETE FROM ") + QuoteName(kNamedTable));
            for (const QString& name : named)
                file->Exec(QLatin1String("INSERT INTO ") + QuoteName(kNamedTable) + QLatin1String(" (") +
                               Column("Path") + QLatin1String(") VALUES (?)"),
                           {name});
        }
        m_pImpl->inTransaction = false;
        m_pImpl->file->CommitTrans();
    } catch (const CDatabaseException& e) {
        e.ReportError();
        m_bFailed = true;
        Abort();
        return false;
    }
    m_bDone = true;
    m_queue.m_count += int(m_files.size());
    // The rows are committed by now, so a failed Requery is reported but does not turn the result
    // into a failure.
    try {
        m_queue.m_set.Requery();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    return true;
}

void CNetCommandQueue::CBatch::Abort() {
    // Set first, so the destructor does not abort a second time.
    m_bDone = true;
    if (m_pImpl->inTransaction) {
        m_pImpl->inTransaction = false;
        try {
            m_pImpl->file->Rollback();
        } catch (const CDatabaseException&) {
        }
    }
    // The files go after the rollback, in the same order as a delete: row first, then file.
    for (const QString& name : m_files) {
        Remove(m_queue.FilePath(TempName(name)));
        Remove(m_queue.FilePath(name));
    }
    m_files.clear();
    try {
        if (m_queue.m_set.IsOpen())
            m_queue.m_set.Requery();
    } catch (const CDatabaseException&) {
    }
}
