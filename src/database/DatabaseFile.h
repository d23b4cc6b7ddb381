// One open database file of the installation, shared by every recordset on it: its connection,
// nested transactions, direct statements for bulk reads and writes, and compaction.

#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <map>
#include <memory>
#include <string>

class QSqlQuery;
class CEngineStatement;

// One open database file. Every recordset on the same file shares one of these, so that a walk
// on one recordset never meets a lock held by another.
class CDatabaseFile {
public:
    ~CDatabaseFile();
    CDatabaseFile(const CDatabaseFile&) = delete;
    CDatabaseFile& operator=(const CDatabaseFile&) = delete;

    // The shared connection of an existing file; throws when it is missing or no database.
    static std::shared_ptr<CDatabaseFile> Acquire(const QString& path);
    // The path as it lies on disk: a name that differs only in case from an existing one is it.
    static QString ResolveCase(const QString& path);

    QSqlDatabase Database() const;
    const QString& Path() const { return m_path; }

    // Runs one statement with bound values and finishes it at once; it counts as a write.
    void Exec(const QString& sql, const QVariantList& values = {});
    // Prepares a query, throwing the engine's text when that fails.
    void Prepare(QSqlQuery& query, const QString& sql);
    // Executes a prepared query, throwing the engine's text when that fails.
    static void Run(QSqlQuery& query);

    // Transactions nest through save points; the outermost one commits.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int TransactionDepth() const { return m_nDepth; }

    // True once the program has begun to exit: static recordsets still open then let their
    // statements go without touching the database driver, which may already be gone.
    static bool Exiting();
    // Keeps objects reachable until the process ends (see Exiting).
    static void Abandon(void* object);

    // Files open with a page cache large enough to keep a large installation's tables in memory
    // between the queries of a rebuild. A file that is read in one pass (the event log) gains
    // nothing from it and gives it back, so that a walk of a long log stays small.
    void UseSmallPageCache();

    // Counts the writes through this file, so that cached search results know when they are stale.
    quint64 WriteCount() const { return m_nWrites; }
    void NoteWrite() { ++m_nWrites; }

    // A statement prepared once and kept for the life of the connection, for work repeated many
    // times a minute (each reply of a log poll): preparing costs more than running it. The caller
    // runs it to its end or resets it, so that no kept statement stays in progress.
    CEngineStatement& Kept(const char* sql);

private:
    explicit CDatabaseFile(const QString& path);

    QString m_path;
    QString m_connection;
    int m_nDepth = 0;
    quint64 m_nWrites = 0;
    // Finalized before the connection closes.
    std::map<std::string, std::unique_ptr<CEngineStatement>> m_kept;
};

// One statement run straight through the engine, for reads of whole tables and for many rows
// written by one statement: a row costs a fraction of what the driver's cached rows cost. Values
// are bound and read as the driver binds and reads them.
struct sqlite3_stmt;
class CEngineStatement {
public:
    // False for bound values the driver converts in ways of its own (dates, times): the caller
    // then goes through the driver.
    static bool CanBind(const QVariantList& values);
    // Prepares; throws the engine's text, naming the file.
    CEngineStatement(CDatabaseFile& file, const QString& sql);
    ~CEngineStatement();
    CEngineStatement(const CEngineStatement&) = delete;
    CEngineStatement& operator=(const CEngineStatement&) = delete;

    // Starts the statement again with these values.
    void Bind(const QVariantList& values);
    // The next row; false at the end. An engine error throws rather than passing for the end.
    bool Next();
    // Binds and runs a statement that returns no rows.
    void Run(const QVariantList& values);
    // The same one value at a time, for statements run thousands of times: Reset, a Bind of each
    // parameter (from 1), then Run.
    void Reset();
    void BindInteger(int parameter, qint64 value);
    // ASCII text the statement reads where it lies when it runs, with no copy: the caller keeps it
    // unchanged until then, and binds it again before any later run.
    void BindAscii(int parameter, const char* text, int length);
    void Run();

    // The column's storage class, asked once for a value that is read: every ask takes the
    // connection's lock.
    enum class EType { Integer, Real, Text, Blob, Null };
    EType Type(int column) const;
    qint64 Integer(int column) const;
    QString Text(int column) const;
    QVariant Value(int column) const;

private:
    [[noreturn]] void Fail() const;

    sqlite3_stmt* m_stmt = nullptr;
    QString m_path;
};

// Throws the engine's text of the last error of a query or a connection, naming the file.
[[noreturn]] void ThrowSqlError(const QString& text, const QString& path = QString());

// Holds a transaction on a recordset's file and rolls it back unless committed.
class CRecordset;
class CTransaction {
public:
    explicit CTransaction(CRecordset& set);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    void Commit();

private:
    std::shared_ptr<CDatabaseFile> m_file;
    bool m_bDone = false;
};

// Compacts a database file in place; the engine rebuilds it inside its own journal, so a crash
// leaves either the old or the new file, and every key keeps its value.
void CompactDatabaseFile(const QString& path);
// Compacts a database file into a new file (which must not exist yet).
void CompactDatabaseInto(const QString& source, const QString& target);

// A file that begins as a database file does.
bool IsDatabaseFile(const QString& path);
// A file a database beside it keeps for its transactions (the database's name followed by
// "-journal", "-wal" or "-shm"): it belongs to the database's state on this disk only.
bool IsDatabaseSideFile(const QString& path);
// Copies a database file as its last commit left it, into a file for its owner only: opening it
// first rolls back what a killed program left in its journal, and the bytes are read under a read
// lock, so no writer changes them half-way. The copy needs no journal. Throws on failure.
void CopyDatabaseFile(const QString& source, const QString& target);
