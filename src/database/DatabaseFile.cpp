// The connection of each database file, opened once and shared, with the program's case-blind text
// order registered on it; a statement that fails throws the engine's text, naming the file.

#include "database/DatabaseFile.h"

#include "database/DatabaseException.h"
#include "database/Recordset.h"
#include "platform/Codec1252.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace {
// Never destroyed: recordsets that are program-wide objects may outlive any other static.
std::map<QString, std::weak_ptr<CDatabaseFile>>& Registry() {
    // Entries are weak, so the registry keeps no file open: a connection lives as long as some
    // caller holds the shared_ptr from Acquire, and a dead entry is replaced or erased.
    static auto* registry = new std::map<QString, std::weak_ptr<CDatabaseFile>>;
    return *registry;
}

// Set once by the exit handler that Acquire registers, and read through Exiting().
bool g_bExiting = false;

// Takes the first text that is not empty: the engine's own, then the driver's, then the combined
// one.
QString EngineText(const QSqlError& error) {
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

// The engine passes lengths in bytes, so each is halved to count UTF-16 units: 10 bytes are 5
// units.
int CompareText(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return CompareFolded1252(QStringView(static_cast<const char16_t*>(a), lengthA / 2),
                             QStringView(static_cast<const char16_t*>(b), lengthB / 2));
}

// The UTF-16 units of UTF-8 text, decoded as the engine decodes it for a UTF-16 collation, bad
// sequences included: the order of UTF-8 files then needs no translated copy of both texts (and
// two allocations) at every comparison, and stays the one CompareText gives.
class CEngineUtf16Units {
public:
    // Reads the caller's bytes in place, so they must outlive this object.
    CEngineUtf16Units(const void* text, int length)
        : m_p(static_cast<const unsigned char*>(text)), m_end(m_p + length) {}

    // Gives one unit per call and false at the end. A code point above 0xFFFF takes two calls: the
    // first returns the high half and leaves the low half in m_low.
    bool Next(char16_t& unit) {
        if (m_low != 0) {
            unit = m_low;
            m_low = 0;
            return true;
        }
        if (m_p == m_end)
            return false;
        // Bytes below 0xC0 pass through as they are, including a continuation byte with no lead
        // byte before it: a stray 0x85 becomes unit 0x0085.
        uint32_t c = *m_p++;
        if (c >= 0xC0) {
            static const unsigned char kLeadBits[64] = {
                0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
                0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x00, 0x01, 0x02, 0x03,
                0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00};
            c = kLeadBits[c - 0xC0];
            // Takes every continuation byte that follows, however many the lead byte calls for.
            // For C3 A9, c starts as 3 and becomes (3 << 6) + 0x29 = 0xE9.
            while (m_p != m_end && (*m_p & 0xC0) == 0x80)
                c = (c << 6) + (0x3F & *m_p++);
            // Values that multi-byte text may not give become U+FFFD: those below 0x80 (C0 80
            // would be 0), the surrogates D800 to DFFF, and FFFE and FFFF.
            if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
                c = 0xFFFD;
        }
        if (c <= 0xFFFF) {
            unit = char16_t(c);
            return true;
        }
        // The pair as the engine writes it, byte by byte, for code points past the plane as well.
        const uint32_t v = c - 0x10000;
        // For c = 0x1F600, v is 0xF600: the low byte is 0x3D and the high byte 0xD8, so this unit
        // is 0xD83D and the next one 0xDE00.
        unit = char16_t(uint8_t(((c >> 10) & 0x3F) + ((v >> 10) & 0xC0)) | uint8_t(0xD8 + ((v >> 18) & 0x03))
                                                                               << 8);
        m_low = char16_t(uint8_t(c & 0xFF) | uint8_t(0xDC + ((c >> 8) & 0x03)) << 8);
        return true;
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
    // The second half of a pair still to be returned. 0 can mean none, because a stored half is at
    // least 0xDC00.
    char16_t m_low = 0;
};

// Must order any two texts as CompareText would, or the same data would sort differently in a
// UTF-8 and a UTF-16 file. Works in two stages: a byte loop over the common ASCII prefix, then
// unit by unit from the first byte that is not ASCII.
int CompareUtf8Text(void*, int lengthA, const void* a, int lengthB, const void* b) {
    // Sorting a large table compares mostly ASCII: that prefix is folded here without decoding, in
    // the order FoldCase1252 gives it (only A-Z change below 0x80).
    const auto* x8 = static_cast<const unsigned char*>(a);
    const auto* y8 = static_cast<const unsigned char*>(b);
    const int common = std::min(lengthA, lengthB);
    // One unsigned comparison tests both ends of A-Z: a character below 'A' wraps to a huge number
    // and fails the test, while 'Z' gives 25 and passes.
    const auto fold = [](unsigned c) { return c - 'A' < 26u ? c + 0x20 : c; };
    int ascii = 0;
    // The OR has its top bit set as soon as either byte is outside ASCII. All bytes before that
    // point are single characters, so both texts can be decoded from here without splitting a
    // sequence.
    for (; ascii < common && (x8[ascii] | y8[ascii]) < 0x80; ++ascii) {
        const unsigned x = fold(x8[ascii]);
        const unsigned y = fold(y8[ascii]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    CEngineUtf16Units left(x8 + ascii, lengthA - ascii);
    CEngineUtf16Units right(y8 + ascii, lengthB - ascii);
    for (;;) {
        char16_t x = 0;
        char16_t y = 0;
        const bool moreLeft = left.Next(x);
        const bool moreRight = right.Next(y);
        // When one text runs out first it sorts first: "ab" against "ABC" matches for two bytes,
        // then only the right side has a unit, which gives -1.
        if (!moreLeft || !moreRight)
            return moreLeft == moreRight ? 0 : (moreLeft ? 1 : -1);
        x = FoldCase1252(QChar(x)).unicode();
        y = FoldCase1252(QChar(y)).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
}

// The engine knows case only for ASCII letters; the program's text order is registered on each
// connection under its own name, so the files keep the engine's own order in their indexes. It is
// registered for both encodings: the engine calls the one of the file's own.
bool RegisterTextCollation(const QSqlDatabase& db) {
    // The type name is checked before the cast below, which is valid only if the variant really
    // holds a sqlite3 pointer.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection &&
           sqlite3_create_collation(connection, kTextCollation, SQLITE_UTF16, nullptr, &CompareText) ==
               SQLITE_OK &&
           sqlite3_create_collation(connection, kTextCollation, SQLITE_UTF8, nullptr, &CompareUtf8Text) ==
               SQLITE_OK;
}

// The canonical path resolves links and relative parts, so different spellings of one file share
// one connection. It is empty for a file that does not exist, and then the absolute path serves.
QString RegistryKey(const QString& path) {
    QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
} // namespace

// The path is added only if the description does not already contain it. m_what is built from the
// finished m_strDescription, so that member must stay declared before it in the class.
CDatabaseException::CDatabaseException(const QString& description, const QString& path)
    : m_strDescription(path.isEmpty() || description.contains(path)
                           ? description
                           : description + QStringLiteral("\n\nFile: ") + QDir::toNativeSeparators(path)),
      m_strPath(path), m_what(m_strDescription.toUtf8()) {}

int CDatabaseException::ReportError() const {
    return AfxMessageBox(m_strDescription, MB_ICONEXCLAMATION);
}

void ThrowSqlError(const QString& text, const QString& path) {
    throw CDatabaseException(text, path);
}

// Finds a file whose path differs from the disk only in letter case, by walking down from the root
// one component at a time. If some component has no match, the path comes back as it was given, so
// an error can name what the caller asked for.
QString CDatabaseFile::ResolveCase(const QString& path) {
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString resolved = QStringLiteral("/");
    for (const QString& part : parts) {
        QString next = QDir(resolved).filePath(part);
        // An exact name wins; the directory is listed only when there is none, and then the first
        // entry equal without regard to case is taken.
        if (!QFileInfo::exists(next)) {
            const QStringList entries = QDir(resolved).entryList(QDir::AllEntries | QDir::Hidden |
                                                                 QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = QDir(resolved).filePath(entry);
                    break;
                }
            }
            if (!QFileInfo::exists(next))
                return path;
        }
        resolved = next;
    }
    return resolved;
}

// Only picks a connection name; Acquire opens the connection. The counter gives each object its
// own name, so a file opened again cannot collide with a connection still being removed.
CDatabaseFile::CDatabaseFile(const QString& path) : m_path(path) {
    static quint64 serial = 0;
    m_connection = QStringLiteral("corvane-db-%1").arg(++serial);
}

CDatabaseFile::~CDatabaseFile() {
    // Kept statements must be finalized before the connection closes, because SQLite does not
    // fully close a connection that still has statements.
    m_kept.clear();
    auto& registry = Registry();
    auto it = registry.find(RegistryKey(m_path));
    // The entry is erased only if it is dead; a live one under the same key belongs to another
    // object.
    if (it != registry.end() && it->second.expired())
        registry.erase(it);
    {
        // The inner block destroys this handle before removeDatabase, which Qt requires to find no
        // handle in use. One ROLLBACK ends the transaction with all its savepoints.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid()) {
            if (m_nDepth > 0)
                QSqlQuery(QStringLiteral("ROLLBACK"), db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool CDatabaseFile::Exiting() {
    return g_bExiting;
}

// Keeps the pointer in a vector that is itself never destroyed, so the object is neither freed nor
// lost for the rest of the process.
void CDatabaseFile::Abandon(void* object) {
    static auto* abandoned = new std::vector<void*>;
    abandoned->push_back(object);
}

std::shared_ptr<CDatabaseFile> CDatabaseFile::Acquire(const QString& requested) {
    // Registered on first use, so it runs before the program-wide recordsets are destroyed.
    static const bool registered = [] {
        std::atexit([] { g_bExiting = true; });
        return true;
    }();
    Q_UNUSED(registered);
    const QString path = ResolveCase(requested);
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw CDatabaseException(QStringLiteral("Could not find file '%1'.").arg(requested), requested);
    const QString key = RegistryKey(path);
    auto& registry = Registry();
    auto it = registry.find(key);
    if (it != registry.end()) {
        // Fails when the last owner has gone but the entry remains; a new connection is then
        // opened and takes its place.
        if (auto existing = it->second.lock())
            return existing;
    }
    std::shared_ptr<CDatabaseFile> file(new CDatabaseFile(path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), file->m_connection);
        if (!db.isValid())
            throw CDatabaseException(QStringLiteral("The database driver is not available."));
        db.setDatabaseName(path);
        if (!db.open())
            ThrowSqlError(EngineText(db.lastError()), path);
        // Must come before any statement that uses CollateText(), since the engine knows the
        // collation only on connections where it was registered.
        if (!RegisterTextCollation(db))
            throw CDatabaseException(QStringLiteral("The text order cannot be set up."), path);
    }
    // Reading the schema tells a database file from any other file.
    file->Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // The default page cache (2 MB) holds the tables of a small installation only; a large one would
    // read every page again from the file at each query.
    file->Exec(QStringLiteral("PRAGMA cache_size = -32768"));
    // Entered last, after every step that can fail. A throw further up destroys the file object,
    // which closes its connection, and no caller can find a half-opened one.
    registry[key] = file;
    return file;
}

QSqlDatabase CDatabaseFile::Database() const {
    return QSqlDatabase::database(m_connection, false);
}

void CDatabaseFile::Prepare(QSqlQuery& query, const QString& sql) {
    if (!query.prepare(sql))
        ThrowSqlError(EngineText(query.lastError()), m_path);
}

// Has no file object of its own, so it looks for the open file whose driver is the query's; with
// no match the error carries no path. The error text is read before finish(), which may clear it.
void CDatabaseFile::Run(QSqlQuery& query) {
    if (!query.exec()) {
        const QString text = EngineText(query.lastError());
        // The file the query ran on, found through its connection.
        QString path;
        for (const auto& entry : Registry())
            if (const auto file = entry.second.lock(); file && file->Database().driver() == query.driver())
                path = file->Path();
        query.finish();
        ThrowSqlError(text, path);
    }
}

// A negative cache size counts KiB, so this goes down from the 32 MB that Acquire sets. It uses
// Prepare and Run instead of Exec and so does not count as a write.
void CDatabaseFile::UseSmallPageCache() {
    // The engine's own default, 2 MB.
    QSqlQuery query(Database());
    Prepare(query, QStringLiteral("PRAGMA cache_size = -2000"));
    Run(query);
}

// For statements whose rows are not wanted. Values bind to the '?' marks in order, and finish()
// ends the statement so that it holds no cursor open.
void CDatabaseFile::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    Prepare(query, sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    Run(query);
    query.finish();
    // Whatever ran here may have changed rows or tables that recordsets have read ahead.
    NoteWrite();
}

// Prepares the statement on first use and returns the same one afterwards. The reference stays
// owned by m_kept. If preparing throws, the slot stays empty and the next call tries again.
CEngineStatement& CDatabaseFile::Kept(const char* sql) {
    std::unique_ptr<CEngineStatement>& kept = m_kept[sql];
    if (!kept)
        kept = std::make_unique<CEngineStatement>(*this, QString::fromLatin1(sql));
    return *kept;
}

// Only the outermost level is a real transaction; inner ones are savepoints named by depth. Three
// nested calls run BEGIN, SAVEPOINT sp1 and SAVEPOINT sp2, leaving the depth at 3. The depth grows
// only after the statement has succeeded.
void CDatabaseFile::BeginTrans() {
    if (m_nDepth == 0) {
        // Begun for every stored reply of a poll, through a kept statement; as any statement run
        // here, it counts as a write.
        Kept("BEGIN").Run({});
        NoteWrite();
    } else
        Exec(QStringLiteral("SAVEPOINT sp%1").arg(m_nDepth));
    ++m_nDepth;
}

// Mirrors BeginTrans: depth 3 releases sp2, and depth 1 commits. Work of an inner level is final
// only when the outermost commits. The depth drops last, so after a failed COMMIT the level still
// counts as open and can be rolled back.
void CDatabaseFile::CommitTrans() {
    if (m_nDepth == 0)
        throw CDatabaseException(QStringLiteral("Commit without a transaction."));
    if (m_nDepth == 1) {
        Kept("COMMIT").Run({});
        NoteWrite();
    } else
        Exec(QStringLiteral("RELEASE sp%1").arg(m_nDepth - 1));
    --m_nDepth;
}

void CDatabaseFile::Rollback() {
    if (m_nDepth == 0)
        throw CDatabaseException(QStringLiteral("Rollback without a transaction."));
    // Lowered before the statements run, so the level is gone even if they throw, as ROLLBACK does
    // when SQLite has already ended the transaction after an error.
    --m_nDepth;
    if (m_nDepth == 0) {
        Exec(QStringLiteral("ROLLBACK"));
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint in place, so RELEASE must
        // follow. From depth 3 both name sp2.
        Exec(QStringLiteral("ROLLBACK TO sp%1").arg(m_nDepth));
        Exec(QStringLiteral("RELEASE sp%1").arg(m_nDepth));
    }
}

// If this throws, the destructor does not run, so a transaction that never began is not rolled
// back.
CTransaction::CTransaction(CRecordset& set) : m_file(set.File()) {
    if (!m_file)
        throw CDatabaseException(QStringLiteral("Operation is not allowed when the object is closed."));
    m_file->BeginTrans();
}

// Leaving the scope without Commit, by return or by exception, undoes the work. An error is
// swallowed here because an exception leaving a destructor would end the program.
CTransaction::~CTransaction() {
    if (!m_bDone) {
        try {
            m_file->Rollback();
        } catch (const CDatabaseException&) {
        }
    }
}

void CTransaction::Commit() {
    m_file->CommitTrans();
    // Reached only if the commit succeeded; otherwise the destructor still rolls back.
    m_bDone = true;
}

void CompactDatabaseFile(const QString& path) {
    auto file = CDatabaseFile::Acquire(path);
    // The connection is shared, so another user of the same file may have a transaction open, and
    // SQLite refuses VACUUM inside one.
    if (file->TransactionDepth() > 0)
        throw CDatabaseException(QStringLiteral("Cannot compact a database inside a transaction."));
    file->Exec(QStringLiteral("VACUUM"));
}

// Writes a compacted copy and leaves the source unchanged. The target path is bound as a value, so
// quotes in it do no harm.
void CompactDatabaseInto(const QString& source, const QString& target) {
    auto file = CDatabaseFile::Acquire(source);
    if (QFileInfo::exists(target))
        throw CDatabaseException(QStringLiteral("Database '%1' already exists.").arg(target));
    file->Exec(QStringLiteral("VACUUM INTO ?"), {QFileInfo(target).absoluteFilePath()});
}

namespace {
// The pointer is borrowed: Qt's connection owns it and closes it. Null when the driver is not
// SQLite's.
sqlite3* Connection(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString EngineMessage(sqlite3* connection) {
    return connection ? QString::fromUtf8(sqlite3_errmsg(connection))
                      : QStringLiteral("No database connection.");
}
} // namespace

// Bind has no case for date and time types and would send their toString() text, so a list holding
// one is refused. The text that DateTimeToStored makes passes.
bool CEngineStatement::CanBind(const QVariantList& values) {
    return std::all_of(values.begin(), values.end(), [](const QVariant& v) {
        switch (v.userType()) {
        case QMetaType::QDateTime:
        case QMetaType::QTime:
        case QMetaType::QDate:
            return false;
        default:
            return true;
        }
    });
}

CEngineStatement::CEngineStatement(CDatabaseFile& file, const QString& sql) : m_path(file.Path()) {
    sqlite3* connection = Connection(file.Database());
    if (!connection)
        ThrowSqlError(EngineMessage(connection), m_path);
    // The length is given in bytes. SQLite reports success with no statement for empty text or a
    // bare comment, so the pointer is tested too.
    if (sqlite3_prepare16_v2(connection, sql.utf16(), int(sql.size() * sizeof(char16_t)), &m_stmt, nullptr) !=
            SQLITE_OK ||
        !m_stmt) {
        // Copied before the finalize call, which can change the connection's message.
        const QString text = EngineMessage(connection);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        ThrowSqlError(text, m_path);
    }
}

// Resets first, because SQLite refuses to bind to a statement that is still being stepped.
// Clearing the bindings makes parameters beyond the list NULL instead of keeping their values from
// the last run. Parameters count from 1, hence i + 1.
void CEngineStatement::Bind(const QVariantList& values) {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    // The driver's own binding, value type by value type.
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant& v = values[i];
        int result = SQLITE_OK;
        if (v.isNull()) {
            result = sqlite3_bind_null(m_stmt, i + 1);
        } else {
            switch (v.userType()) {
            case QMetaType::QByteArray: {
                // This copy is local, so SQLITE_TRANSIENT makes the engine take its own before the
                // block ends; the text case below does the same.
                const QByteArray bytes = v.toByteArray();
                result =
                    sqlite3_bind_blob(m_stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                result = sqlite3_bind_int(m_stmt, i + 1, v.toInt());
                break;
            case QMetaType::Double:
                result = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
                break;
            // An unsigned value may exceed the int range, as 4000000000 does, so it is bound with
            // 64 bits.
            case QMetaType::UInt:
            case QMetaType::LongLong:
                result = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
                break;
            default: {
                const QString text = v.toString();
                result = sqlite3_bind_text16(m_stmt, i + 1, text.utf16(), int(text.size() * sizeof(char16_t)),
                                             SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (result != SQLITE_OK)
            Fail();
    }
}

CEngineStatement::~CEngineStatement() {
    sqlite3_finalize(m_stmt);
}

void CEngineStatement::Fail() const {
    const QString text = EngineMessage(sqlite3_db_handle(m_stmt));
    ThrowSqlError(text, m_path);
}

// True means a row is ready for the column readers, until the statement is stepped, reset or bound
// again. False means it has finished.
bool CEngineStatement::Next() {
    const int result = sqlite3_step(m_stmt);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // Throws, so no return value is needed after it.
    Fail();
}

void CEngineStatement::Run(const QVariantList& values) {
    Bind(values);
    while (Next()) {
    }
}

// Keeps the bound values. A statement that has been stepped needs this before BindInteger or
// BindAscii, which do not reset it themselves.
void CEngineStatement::Reset() {
    sqlite3_reset(m_stmt);
}

void CEngineStatement::BindInteger(int parameter, qint64 value) {
    if (sqlite3_bind_int64(m_stmt, parameter, value) != SQLITE_OK)
        Fail();
}

// SQLITE_STATIC means the engine keeps the pointer and makes no copy: the text must stay alive and
// unchanged until the parameter is bound again or the statement is finalized.
void CEngineStatement::BindAscii(int parameter, const char* text, int length) {
    if (sqlite3_bind_text(m_stmt, parameter, text, length, SQLITE_STATIC) != SQLITE_OK)
        Fail();
}

// Runs with the values already bound and discards any rows.
void CEngineStatement::Run() {
    while (Next()) {
    }
}

// Columns count from 0, unlike parameters. Ask for the type before reading the value with Text,
// since SQLite leaves the type undefined after a conversion.
CEngineStatement::EType CEngineStatement::Type(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return EType::Integer;
    case SQLITE_FLOAT:
        return EType::Real;
    case SQLITE_TEXT:
        return EType::Text;
    case SQLITE_BLOB:
        return EType::Blob;
    default:
        return EType::Null;
    }
}

qint64 CEngineStatement::Integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

// NULL gives a null string. The text is fetched before its size, so the byte count is that of the
// UTF-16 form.
QString CEngineStatement::Text(int column) const {
    const void* text = sqlite3_column_text16(m_stmt, column);
    if (!text)
        return QString();
    return QString(static_cast<const QChar*>(text),
                   sqlite3_column_bytes16(m_stmt, column) / int(sizeof(QChar)));
}

// Follows the type of the value in this row, not the declared type of the column.
QVariant CEngineStatement::Value(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    default:
        return Text(column);
    }
}

bool IsDatabaseFile(const QString& path) {
    QFile file(path);
    // 16 bytes: the 15 characters and the zero that ends them. A shorter file reads fewer bytes
    // and so compares unequal.
    static const QByteArray kHeader("SQLite format 3", 16);
    return file.open(QIODevice::ReadOnly) && file.read(kHeader.size()) == kHeader;
}

// The suffix alone is not enough: "site.db-wal" counts only while "site.db" stands beside it.
bool IsDatabaseSideFile(const QString& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QLatin1String end(suffix);
        if (path.endsWith(end) && QFileInfo(path.chopped(end.size())).isFile())
            return true;
    }
    return false;
}

// Copies the file's bytes while a read transaction holds other writers off, after moving any
// write-ahead log into the file, since the log itself is not copied.
void CopyDatabaseFile(const QString& source, const QString& target) {
    // Opening reads the schema, which rolls back a journal left hot.
    const std::shared_ptr<CDatabaseFile> file = CDatabaseFile::Acquire(source);
    {
        // Commits kept in a write-ahead log go into the file first.
        QSqlQuery mode(file->Database());
        file->Prepare(mode, QStringLiteral("PRAGMA journal_mode"));
        CDatabaseFile::Run(mode);
        const bool wal =
            mode.next() && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        // Ended before the checkpoint, which an unfinished statement on the same connection could
        // block.
        mode.finish();
        if (wal) {
            QSqlQuery checkpoint(file->Database());
            // The first column of the result is 0 when the checkpoint completed; anything else
            // means another connection was in the way, and the copy would miss commits.
            file->Prepare(checkpoint, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            CDatabaseFile::Run(checkpoint);
            if (!checkpoint.next() || checkpoint.value(0).toInt() != 0)
                throw CDatabaseException(QStringLiteral("The database %1 is in use.").arg(source), source);
        }
    }
    // BEGIN alone takes no lock in SQLite; the first read after it does, which is why a query
    // follows.
    file->BeginTrans();
    // Held until the bytes are read: no other connection commits meanwhile.
    file->Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // Closed only after the read lock has gone: closing a file drops every lock the process holds on it.
    QFile in(source);
    QFile out(target);
    bool copied = in.open(QIODevice::ReadOnly) &&
                  out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner);
    while (copied && !in.atEnd()) {
        // Blocks are 1 MiB, so a file of 2.5 MiB takes three. An empty block before the end is a
        // read error, and a short write stops the loop as well.
        const QByteArray block = in.read(1 << 20);
        copied = !block.isEmpty() && out.write(block) == block.size();
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show up at this step.
    copied = copied && out.flush();
    out.close();
    file->Rollback();
    in.close();
    if (!copied) {
        // A partial copy may already carry the header that IsDatabaseFile looks for, so it is not
        // left behind.
        QFile::remove(target);
        throw CDatabaseException(QStringLiteral("The database %1 could not be copied.").arg(source), source);
    }
}
