// The recordset's walk, finds, edits and bulk reads: rows are held as keys and read when reached,
// with read-ahead and caches that any write through the same file makes stale.

#include "database/Recordset.h"

#include "database/DatabaseFile.h"

#include <QSqlQuery>
#include <algorithm>

namespace {
// Presents the rows of one table as slots of keys and copies one row at a time into the bound
// members. Moves, finds and bookmarks choose a slot, and Fetch fills the members from the row
// cache or by key; AddNew or Edit followed by Update writes them back. The row cache, the last
// find and the lookups remember the file's write count and count as stale once it differs. With
// keys on demand, opening loads just the first row and the rest of the keys come later. A deleted
// row keeps its slot under a mark, so slot indices hold until the next keyset is read.
const QString kNoCurrentRecord = QStringLiteral("No current record.");
const QString kRecordDeleted = QStringLiteral("Record is deleted.");

// An empty text is stored as an empty text, not as NULL, so that a compare with "" finds it.
QVariant TextValue(const QString& text) {
    // A null QString would be bound as SQL NULL; an empty text that is not null passes through
    // unchanged.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}
} // namespace

// Strips one pair of square brackets, so that "[Name]" and "Name" bind the same column and later
// compares work on the plain name. The member is kept as a bare pointer: it must outlive the
// bindings, and the type is the sole record of what it points to.
void CFieldExchange::Bind(const char* name, EFieldType type, void* member) {
    QString plain = QString::fromLatin1(name);
    if (plain.startsWith(u'[') && plain.endsWith(u']'))
        plain = plain.mid(1, plain.size() - 2);
    m_fields.push_back({plain, type, member});
}

// Like the other DFX functions, pairs the C++ type of the reference with its EFieldType, which the
// later casts from void* depend on. No value moves here; the address is merely recorded.
void DFX_Long(CFieldExchange* pFX, const char* name, qint32& value) {
    pFX->Bind(name, EFieldType::Long, &value);
}
void DFX_Short(CFieldExchange* pFX, const char* name, qint16& value) {
    pFX->Bind(name, EFieldType::Short, &value);
}
void DFX_Byte(CFieldExchange* pFX, const char* name, quint8& value) {
    pFX->Bind(name, EFieldType::Byte, &value);
}
void DFX_Bool(CFieldExchange* pFX, const char* name, bool& value) {
    pFX->Bind(name, EFieldType::Bool, &value);
}
void DFX_Text(CFieldExchange* pFX, const char* name, QString& value) {
    pFX->Bind(name, EFieldType::Text, &value);
}
void DFX_DateTime(CFieldExchange* pFX, const char* name, QDateTime& value) {
    pFX->Bind(name, EFieldType::DateTime, &value);
}
void DFX_Double(CFieldExchange* pFX, const char* name, double& value) {
    pFX->Bind(name, EFieldType::Double, &value);
}

namespace {
// Gives the member in its stored form: whole numbers widened to 64 bits, booleans as 1 or 0, dates
// through DateTimeToStored. WriteMember is its inverse.
QVariant ReadMember(const CFieldBinding& f) {
    switch (f.type) {
    case EFieldType::Long:
        return qint64(*static_cast<qint32*>(f.member));
    case EFieldType::Short:
        return qint64(*static_cast<qint16*>(f.member));
    case EFieldType::Byte:
        return qint64(*static_cast<quint8*>(f.member));
    case EFieldType::Bool:
        return qint64(*static_cast<bool*>(f.member) ? 1 : 0);
    case EFieldType::Text:
        return TextValue(*static_cast<QString*>(f.member));
    case EFieldType::DateTime:
        return DateTimeToStored(*static_cast<QDateTime*>(f.member));
    case EFieldType::Double:
        return *static_cast<double*>(f.member);
    }
    return {};
}

// NULL reads as 0, FALSE, empty or the zero date.
void WriteMember(const CFieldBinding& f, const QVariant& v) {
    switch (f.type) {
    case EFieldType::Long:
        *static_cast<qint32*>(f.member) = qint32(v.toLongLong());
        break;
    case EFieldType::Short:
        *static_cast<qint16*>(f.member) = qint16(v.toLongLong());
        break;
    // The value is cut to the member's width without a range check: a stored 300 arrives in a Byte
    // member as 44.
    case EFieldType::Byte:
        *static_cast<quint8*>(f.member) = quint8(v.toLongLong());
        break;
    // Anything but 0 reads as true, while ReadMember gives 1. A stored -1 thus reads as true and
    // stays -1 through an Update that leaves the member alone, because both snapshots hold 1.
    case EFieldType::Bool:
        *static_cast<bool*>(f.member) = v.toLongLong() != 0;
        break;
    case EFieldType::Text:
        *static_cast<QString*>(f.member) = v.isNull() ? QString() : v.toString();
        break;
    case EFieldType::DateTime:
        *static_cast<QDateTime*>(f.member) = DateTimeFromStored(v);
        break;
    case EFieldType::Double:
        *static_cast<double*>(f.member) = v.toDouble();
        break;
    }
}
// As WriteMember with the value the driver would give, without making that value for the
// common cases: whole numbers, texts and NULL.
void ReadColumn(const CFieldBinding& f, const CEngineStatement& row, int column) {
    using EType = CEngineStatement::EType;
    const EType type = row.Type(column);
    switch (f.type) {
    case EFieldType::Long:
    case EFieldType::Short:
    case EFieldType::Byte:
    case EFieldType::Bool:
        // Whole numbers and NULL are settled here; a column that holds another storage type, such
        // as a number kept as text, leaves the switch for the general conversion below.
        if (type == EType::Integer || type == EType::Null) {
            const qint64 v = type == EType::Null ? 0 : row.Integer(column);
            if (f.type == EFieldType::Long)
                *static_cast<qint32*>(f.member) = qint32(v);
            else if (f.type == EFieldType::Short)
                *static_cast<qint16*>(f.member) = qint16(v);
            else if (f.type == EFieldType::Byte)
                *static_cast<quint8*>(f.member) = quint8(v);
            else
                *static_cast<bool*>(f.member) = v != 0;
            return;
        }
        break;
    case EFieldType::Text:
        if (type == EType::Text || type == EType::Null) {
            *static_cast<QString*>(f.member) = type == EType::Null ? QString() : row.Text(column);
            return;
        }
        break;
    default:
        break;
    }
    // Reached for dates and doubles, and for columns whose storage type is not the one expected of
    // the field.
    WriteMember(f, row.Value(column));
}
} // namespace

CRecordset::CRecordset() = default;

// Has two ways out. While the program is exiting, the statements and the file reference go to
// Abandon instead of being destroyed here; otherwise Close releases them in its usual order.
CRecordset::~CRecordset() {
    if (m_pFile && CDatabaseFile::Exiting()) {
        // release() gives up ownership, so the destructors of these members find nothing left to
        // destroy. A statement that was not prepared passes a null pointer.
        for (auto& update : m_updates)
            CDatabaseFile::Abandon(update.second.release());
        CDatabaseFile::Abandon(m_pFetch.release());
        CDatabaseFile::Abandon(m_pReadAhead.release());
        CDatabaseFile::Abandon(m_pInsert.release());
        CDatabaseFile::Abandon(m_pInsertKey.release());
        // The reference moves into a heap copy, which leaves m_pFile empty: its destructor then
        // does not lower the file's use count.
        CDatabaseFile::Abandon(new std::shared_ptr<CDatabaseFile>(std::move(m_pFile)));
        return;
    }
    // An exception that left a destructor would end the program, so a failing Close is swallowed.
    try {
        Close();
    } catch (...) {
    }
}

const std::vector<CFieldBinding>& CRecordset::Fields() {
    EnsureBound();
    return m_fields;
}

// Runs the field exchange once; a filled m_fields is the sign that it is done. Calling it before
// the file is opened is fine, since it needs the derived class alone.
void CRecordset::EnsureBound() {
    if (!m_fields.empty())
        return;
    CFieldExchange fx;
    DoFieldExchange(&fx);
    m_source = GetDefaultSQL();
    m_nKeyField = -1;
    for (size_t i = 0; i < fx.Fields().size(); ++i) {
        if (fx.Fields()[i].name.compare(m_source.key, Qt::CaseInsensitive) == 0)
            m_nKeyField = int(i);
    }
    // The key must be among the bound columns, because the row cache and Update take the row's key
    // from position m_nKeyField.
    if (m_nKeyField < 0)
        throw CDatabaseException(QStringLiteral("The key column %1 is not bound.").arg(m_source.key));
    // Assigned after the key check, so a throw above leaves the list empty and the next call binds
    // afresh.
    m_fields = fx.Fields();
    m_nFields = int(m_fields.size());
}

void CRecordset::RequireOpen() const {
    if (!m_pFile)
        throw CDatabaseException(QStringLiteral("Operation is not allowed when the object is closed."));
}

// The position is -1 before the first row and the number of slots past the last. A slot marked
// deleted still passes, so callers that need a live row test the mark themselves.
void CRecordset::RequireCurrentRow() const {
    if (m_bBOF || m_bEOF || m_nCurrent < 0 || m_nCurrent >= int(m_slots.size()))
        throw CDatabaseException(kNoCurrentRecord);
}

void CRecordset::Open() {
    if (m_pFile)
        throw CDatabaseException(QStringLiteral("Operation is not allowed when the object is open."));
    EnsureBound();
    m_pFile = CDatabaseFile::Acquire(GetDefaultDBName());
    try {
        if (m_bKeysOnDemand)
            m_pFile->UseSmallPageCache();
        BuildKeyset();
    } catch (...) {
        // Without this the file would stay held, and the next Open would be refused as already
        // open.
        Close();
        throw;
    }
}

// Opens the file without reading a key or a row: the keyset is empty, with both end flags set.
// ReadEveryRow can be used straight away because it runs its own SELECT; walking needs a Requery
// first.
void CRecordset::OpenToReadEveryRow() {
    if (m_pFile)
        throw CDatabaseException(QStringLiteral("Operation is not allowed when the object is open."));
    EnsureBound();
    auto file = CDatabaseFile::Acquire(GetDefaultDBName());
    if (m_bKeysOnDemand)
        file->UseSmallPageCache();
    m_pFile = std::move(file);
    ClearKeyset();
}

void CRecordset::ClearStatements() {
    m_updates.clear();
    m_pFetch.reset();
    m_pReadAhead.reset();
    m_pInsert.reset();
    m_pInsertKey.reset();
}

// Returns the object to its closed state but keeps the bindings, so it can be opened again without
// another field exchange. The members keep their last values. The statements go before the file
// because they were prepared on its connection.
void CRecordset::Close() {
    ClearStatements();
    m_pFile.reset();
    ClearKeyset();
    m_eEditMode = dbEditNone;
    m_saved.clear();
    m_bHasLastModified = false;
    m_rowCache.clear();
    // The highest count serves as "matches no file", so a file acquired later is not taken to
    // agree with the emptied cache.
    m_rowCacheWrites = ~quint64(0);
    // Reading the first rows after the next keyset doubles this to the full window of 64.
    m_nWindow = 32;
    m_nCacheHits = 0;
}

// Drops an edit in progress without restoring the members; landing on the first row refills them.
// If there are no rows, they keep what they held.
void CRecordset::Requery() {
    RequireOpen();
    m_eEditMode = dbEditNone;
    BuildKeyset();
}

// The find list and the lookups are built on slot indices, so they must go together with the
// slots. Both end flags true means that there is no row at all. The row cache stays, as it is
// filed by key.
void CRecordset::ClearKeyset() {
    m_slots.clear();
    m_index.clear();
    m_bIndexBuilt = false;
    m_bFindValid = false;
    m_nCurrent = -1;
    m_nVisitedTo = 0;
    m_nRecordCount = 0;
    m_bBOF = m_bEOF = true;
    m_bKeysPending = false;
    m_lookups.clear();
}

// Forward-only mode is set before preparing, so that Qt need not keep rows already passed.
std::unique_ptr<QSqlQuery> CRecordset::PrepareQuery(const QString& sql) const {
    auto query = std::make_unique<QSqlQuery>(m_pFile->Database());
    query->setForwardOnly(true);
    m_pFile->Prepare(*query, sql);
    return query;
}

// Accepts the key and the bound columns, ignoring case. Checking here makes a wrong name fail with
// a clear error before the statement is run.
void CRecordset::RequireColumn(const QString& name) const {
    const QString plain = PlainName(name);
    if (plain.compare(m_source.key, Qt::CaseInsensitive) == 0)
        return;
    for (const CFieldBinding& f : m_fields)
        if (plain.compare(f.name, Qt::CaseInsensitive) == 0)
            return;
    throw CDatabaseException(QStringLiteral("Unknown column '%1' in %2.").arg(plain, m_source.table));
}

// Collects the keys of the whole table that meet the criteria. The values are bound by position,
// so their order must match the marks in Sql(). An empty orderBy leaves the order open, which
// suits Find because it sorts by slot afterwards.
std::vector<CBookmark> CRecordset::SelectKeys(const CCriteria& where, const QString& orderBy) const {
    for (const QString& column : where.Columns())
        RequireColumn(column);
    QString sql = QLatin1String("SELECT ") + QuoteName(m_source.key) + QLatin1String(" FROM ") +
                  QuoteName(m_source.table);
    if (!where.IsEmpty())
        sql += QLatin1String(" WHERE ") + where.Sql();
    if (!orderBy.isEmpty())
        sql += QLatin1String(" ORDER BY ") + orderBy;
    const auto query = PrepareQuery(sql);
    for (int i = 0; i < where.Values().size(); ++i)
        query->bindValue(i, where.Values()[i]);
    CDatabaseFile::Run(*query);
    std::vector<CBookmark> keys;
    while (query->next())
        keys.push_back(query->value(0).toLongLong());
    query->finish();
    return keys;
}

// Counts in the table itself: neither the recordset's own filter nor its slots play a part, so the
// result can differ from m_nRecordCount.
int CRecordset::CountRows(const CCriteria& where) const {
    RequireOpen();
    for (const QString& column : where.Columns())
        RequireColumn(column);
    QString sql = QLatin1String("SELECT COUNT(*) FROM ") + QuoteName(m_source.table);
    if (!where.IsEmpty())
        sql += QLatin1String(" WHERE ") + where.Sql();
    const auto query = PrepareQuery(sql);
    for (int i = 0; i < where.Values().size(); ++i)
        query->bindValue(i, where.Values()[i]);
    CDatabaseFile::Run(*query);
    const int count = query->next() ? query->value(0).toInt() : 0;
    query->finish();
    return count;
}

// A sort set by the caller replaces the source's default order as a whole; the two are not
// combined.
QString CRecordset::OrderBy() {
    const CSortSpec& order = m_strSort.IsEmpty() ? m_source.order : m_strSort;
    QString orderBy;
    for (const CSortSpec::Term& term : order.Terms()) {
        RequireColumn(term.column);
        // Text sorts in the one order of finds, sorts and the directory in the images.
        const QString plain = PlainName(term.column);
        const bool text = std::any_of(m_fields.begin(), m_fields.end(), [&](const CFieldBinding& f) {
            return f.type == EFieldType::Text && plain.compare(f.name, Qt::CaseInsensitive) == 0;
        });
        orderBy += QuoteName(plain) + (text ? CollateText() : QString()) +
                   (term.order == CSortSpec::Desc ? QLatin1String(" DESC, ") : QLatin1String(" ASC, "));
    }
    // The key as last term settles ties, so equal sort values come in the same order on each read,
    // and the first row read alone agrees with the full key list read later. It also completes the
    // trailing comma, or stands alone when there are no sort terms.
    orderBy += QuoteName(m_source.key);
    return orderBy;
}

void CRecordset::BuildKeyset() {
    const QString orderBy = OrderBy();
    if (!m_bKeysOnDemand) {
        ReadKeys(m_strFilter, orderBy);
        return;
    }
    ClearKeyset();
    for (const QString& column : m_strFilter.Columns())
        RequireColumn(column);
    // The filter and order are kept as they are now, so a change to m_strFilter or m_strSort
    // before the keys are read has no effect until the next requery.
    m_pendingFilter = m_strFilter;
    m_pendingOrder = orderBy;
    m_bKeysPending = true;
    // The first row is read at once, as after any requery; the other keys wait for the first move.
    QString sql =
        QLatin1String("SELECT ") + ColumnList() + QLatin1String(" FROM ") + QuoteName(m_source.table);
    if (!m_strFilter.IsEmpty())
        sql += QLatin1String(" WHERE ") + m_strFilter.Sql();
    sql += QLatin1String(" ORDER BY ") + orderBy + QLatin1String(" LIMIT 1");
    const auto query = PrepareQuery(sql);
    for (int i = 0; i < m_strFilter.Values().size(); ++i)
        query->bindValue(i, m_strFilter.Values()[i]);
    CDatabaseFile::Run(*query);
    if (query->next()) {
        LoadRow(*query);
        // Position 0 has no slot behind it yet: m_slots stays empty until the pending keys are
        // read, which lands on the first row again.
        m_nCurrent = 0;
        m_nRecordCount = 1;
        m_bBOF = m_bEOF = false;
    } else {
        // No row: nothing to wait for; rows this recordset adds join it as usual.
        m_bKeysPending = false;
    }
    query->finish();
}

void CRecordset::ReadPendingKeys() {
    const CCriteria filter = m_pendingFilter;
    const QString orderBy = m_pendingOrder;
    ReadKeys(filter, orderBy);
}

// The SELECT runs before UseKeys clears anything, so if it throws, the old keyset, or the pending
// state, is still in place.
void CRecordset::ReadKeys(const CCriteria& filter, const QString& orderBy) {
    UseKeys(SelectKeys(filter, orderBy));
}

void CRecordset::UseKeys(const std::vector<CBookmark>& keys) {
    ClearKeyset();
    // Rows cached before a requery are kept when nothing was written since, so the walk can start
    // without reading them again.
    if (m_rowCacheWrites != m_pFile->WriteCount()) {
        m_rowCache.clear();
        m_rowCacheWrites = m_pFile->WriteCount();
    }
    m_slots.reserve(keys.size());
    for (CBookmark key : keys)
        m_slots.push_back({key, false, false});
    // If the first row has gone since the keys were read, this lands on the next one that still
    // exists.
    MoveFromOrNone(0, 1);
}

// Calls visit once per row of the filter, in the recordset's order, with the members holding that
// row. No slot is made and the current position does not move, so afterwards the members hold the
// last row read, not the current one.
void CRecordset::ReadEveryRow(const std::function<void()>& visit, const QStringList& columns) {
    ReadRows(visit, columns, nullptr);
}

// One SELECT serves both the visits and the new keyset, and UseKeys then puts the first row back
// into the members. With keys on demand the list is not wanted yet, so the rows are read first and
// an ordinary Requery follows.
void CRecordset::RequeryReadingEveryRow(const std::function<void()>& visit, const QStringList& columns) {
    RequireOpen();
    if (m_bKeysOnDemand) {
        ReadEveryRow(visit, columns);
        Requery();
        return;
    }
    std::vector<CBookmark> keys;
    ReadRows(visit, columns, &keys);
    m_eEditMode = dbEditNone;
    UseKeys(keys);
}

void CRecordset::ReadRows(const std::function<void()>& visit, const QStringList& columns,
                          std::vector<CBookmark>* keys) {
    RequireOpen();
    for (const QString& column : m_strFilter.Columns())
        RequireColumn(column);
    // The fields are taken in m_fields order, not in the caller's, so result column i belongs to
    // read[i]. Naming a column twice reads it once, and an empty list means all fields. Members
    // left out keep their old values.
    std::vector<const CFieldBinding*> read;
    for (const CFieldBinding& f : m_fields)
        if (columns.isEmpty() || columns.contains(f.name, Qt::CaseInsensitive))
            read.push_back(&f);
    // A name that matched no field would otherwise pass unnoticed and leave its member with an old
    // value.
    for (const QString& column : columns)
        if (std::none_of(read.begin(), read.end(), [&](const CFieldBinding* f) {
                return column.compare(f->name, Qt::CaseInsensitive) == 0;
            }))
            throw CDatabaseException(
                QStringLiteral("Unknown column '%1' in %2.").arg(column, m_source.table));
    QString list;
    for (const CFieldBinding* f : read)
        list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + QuoteName(f->name);
    // The key comes last, after the members' columns.
    const int keyColumn = int(read.size());
    if (keys)
        list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + QuoteName(m_source.key);
    QString sql = QLatin1String("SELECT ") + list + QLatin1String(" FROM ") + QuoteName(m_source.table);
    if (!m_strFilter.IsEmpty())
        sql += QLatin1String(" WHERE ") + m_strFilter.Sql();
    sql += QLatin1String(" ORDER BY ") + OrderBy();
    // The engine's own statement is used when it can bind all the filter values; otherwise the Qt
    // query below does the same work through variants.
    if (CEngineStatement::CanBind(m_strFilter.Values())) {
        CEngineStatement rows(*m_pFile, sql);
        rows.Bind(m_strFilter.Values());
        while (rows.Next()) {
            for (size_t i = 0; i < read.size(); ++i)
                ReadColumn(*read[i], rows, int(i));
            if (keys)
                keys->push_back(rows.Integer(keyColumn));
            visit();
        }
        return;
    }
    const auto query = PrepareQuery(sql);
    for (int i = 0; i < m_strFilter.Values().size(); ++i)
        query->bindValue(i, m_strFilter.Values()[i]);
    CDatabaseFile::Run(*query);
    while (query->next()) {
        for (size_t i = 0; i < read.size(); ++i)
            WriteMember(*read[i], query->value(int(i)));
        if (keys)
            keys->push_back(query->value(keyColumn).toLongLong());
        visit();
    }
    query->finish();
}

// The columns follow m_fields, and LoadRow and RestoreRow match values to members by that
// position.
QString CRecordset::ColumnList() const {
    QString columns;
    for (const CFieldBinding& f : m_fields)
        columns += (columns.isEmpty() ? QString() : QStringLiteral(", ")) + QuoteName(f.name);
    return columns;
}

// Fills the members from the cache if no write has made it stale, or else by key through one
// statement kept for reuse. Returns false when the table has no such row, and the members are then
// unchanged.
bool CRecordset::Fetch(CBookmark key) {
    if (m_rowCacheWrites == m_pFile->WriteCount()) {
        auto it = m_rowCache.find(key);
        if (it != m_rowCache.end()) {
            RestoreRow(it->second);
            return true;
        }
    }
    if (!m_pFetch)
        m_pFetch = PrepareQuery(QLatin1String("SELECT ") + ColumnList() + QLatin1String(" FROM ") +
                                QuoteName(m_source.table) + QLatin1String(" WHERE ") +
                                QuoteName(m_source.key) + QLatin1String(" = ?"));
    m_pFetch->bindValue(0, key);
    CDatabaseFile::Run(*m_pFetch);
    const bool found = m_pFetch->next();
    if (found)
        LoadRow(*m_pFetch);
    m_pFetch->finish();
    return found;
}

void CRecordset::NoteOwnWrite(CBookmark oldKey, CBookmark newKey, const QVariantList* stored) {
    // The rows read ahead stay good after this recordset's own write: only that row changed.
    const bool valid = m_rowCacheWrites == m_pFile->WriteCount();
    m_pFile->NoteWrite();
    if (!valid)
        return;
    m_rowCacheWrites = m_pFile->WriteCount();
    auto it = m_rowCache.find(oldKey);
    if (it == m_rowCache.end())
        return;
    // The row is filed again under its new key, as an update may change the key. Without stored
    // values, as for a delete, it simply drops out.
    m_rowCache.erase(it);
    if (stored)
        m_rowCache.emplace(newKey, *stored);
}

// Fills the row cache with the rows a walk will reach next. slotAt(k) gives the slot k steps
// ahead, or -1 where the walk ends; slotAt(0) must be a real slot. A key whose row has gone gets
// no cache entry, and Fetch finds that out later.
void CRecordset::ReadAhead(const std::function<int(int)>& slotAt) {
    const bool valid = m_rowCacheWrites == m_pFile->WriteCount();
    if (valid && m_rowCache.count(m_slots[size_t(slotAt(0))].key)) {
        ++m_nCacheHits;
        return;
    }
    // One statement for the next rows of a walk: a statement per row costs more than the row.
    // When other recordsets write between the steps, the rows read ahead go stale at once, so
    // the window shrinks to one row and grows again while nothing is written.
    constexpr int kWindow = 64;
    // Stale rows that served fewer than two hits cut the window to 1; undisturbed refills then
    // take it through 2, 4, 8 and so on up to 64. Stale rows that served two or more leave the
    // size alone.
    if (!valid && m_nCacheHits < 2)
        m_nWindow = 1;
    else if (valid)
        m_nWindow = std::min(kWindow, m_nWindow * 2);
    // The cache is replaced, not extended, so a long walk holds about one window of rows in
    // memory.
    m_rowCache.clear();
    m_nCacheHits = 0;
    m_rowCacheWrites = m_pFile->WriteCount();
    QVariantList keys;
    for (int k = 0, i = slotAt(0); i >= 0 && keys.size() < m_nWindow; i = slotAt(++k)) {
        if (!m_slots[size_t(i)].deleted)
            keys << m_slots[size_t(i)].key;
    }
    // A single row is left to Fetch, whose prepared statement reads it just as well.
    if (keys.size() < 2)
        return;
    // A full window, the usual case of a long walk, reuses one prepared statement.
    std::unique_ptr<QSqlQuery> adHoc;
    // A walk over 100 rows at full window reads 64 with the kept statement and the last 36 with
    // one made for that number of marks.
    const bool fullWindow = keys.size() == kWindow;
    if (!fullWindow || !m_pReadAhead) {
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < keys.size(); ++i)
            marks += QStringLiteral(",?");
        (fullWindow ? m_pReadAhead : adHoc) = PrepareQuery(
            QLatin1String("SELECT ") + ColumnList() + QLatin1String(" FROM ") + QuoteName(m_source.table) +
            QLatin1String(" WHERE ") + QuoteName(m_source.key) + QLatin1String(" IN (") + marks + u')');
    }
    QSqlQuery* const query = fullWindow ? m_pReadAhead.get() : adHoc.get();
    for (qsizetype i = 0; i < keys.size(); ++i)
        query->bindValue(int(i), keys[i]);
    CDatabaseFile::Run(*query);
    const int columns = int(m_fields.size());
    while (query->next()) {
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values << query->value(c);
        // IN returns the rows in no set order, so each is filed under the key found in its own
        // columns. The key is read before emplace moves the list.
        m_rowCache.emplace(values[m_nKeyField].toLongLong(), std::move(values));
    }
    query->finish();
}

void CRecordset::LoadRow(const QSqlQuery& query) {
    for (size_t i = 0; i < m_fields.size(); ++i)
        WriteMember(m_fields[i], query.value(int(i)));
}

// Keeps dates as QDateTime, not in stored form, so that RestoreSnapshot gives back the very value
// the member had. Update also compares two such snapshots to find the changed columns.
QVariantList CRecordset::SnapshotRow() const {
    QVariantList values;
    values.reserve(qsizetype(m_fields.size()));
    for (const CFieldBinding& f : m_fields) {
        if (f.type == EFieldType::DateTime)
            values << QVariant(*static_cast<QDateTime*>(f.member));
        else
            values << ReadMember(f);
    }
    return values;
}

void CRecordset::RestoreSnapshot(const QVariantList& values) {
    for (size_t i = 0; i < m_fields.size() && qsizetype(i) < values.size(); ++i) {
        if (m_fields[i].type == EFieldType::DateTime)
            *static_cast<QDateTime*>(m_fields[i].member) = values[qsizetype(i)].toDateTime();
        else
            WriteMember(m_fields[i], values[qsizetype(i)]);
    }
}

// Gives the row in the form the database holds, which is also the form of the cached rows, so
// Update can both bind it and hand it to the cache. RestoreRow is its inverse.
QVariantList CRecordset::StoreRow() const {
    QVariantList values;
    values.reserve(qsizetype(m_fields.size()));
    for (const CFieldBinding& f : m_fields)
        values << ReadMember(f);
    return values;
}

void CRecordset::RestoreRow(const QVariantList& values) {
    for (size_t i = 0; i < m_fields.size() && qsizetype(i) < values.size(); ++i)
        WriteMember(m_fields[i], values[qsizetype(i)]);
}

// Sets the key member to 0 as well, which Update takes as a request for a key from the engine.
void CRecordset::ResetRow() {
    for (const CFieldBinding& f : m_fields) {
        if (f.type == EFieldType::DateTime)
            *static_cast<QDateTime*>(f.member) = ZeroDateTime();
        else if (f.type == EFieldType::Text)
            static_cast<QString*>(f.member)->clear();
        else
            WriteMember(f, qint64(0));
    }
}

// Tries slots from start in the given direction until one has a live row. On false the position
// and the end flags are untouched, and the caller sets the state for its own end.
bool CRecordset::MoveFrom(int start, int step) {
    for (int i = start; i >= 0 && i < int(m_slots.size()); i += step) {
        if (m_slots[size_t(i)].deleted)
            continue;
        // The rows ahead follow the direction of the walk: from slot 10 with step -1 they are 10,
        // 9, 8 and so on down to 0, and then -1 ends the list.
        ReadAhead([&](int k) {
            const int at = i + k * step;
            return at >= 0 && at < int(m_slots.size()) ? at : -1;
        });
        if (LandOn(i))
            return true;
    }
    return false;
}

void CRecordset::MoveFromOrNone(int start, int step) {
    if (!MoveFrom(start, step)) {
        m_nCurrent = -1;
        m_bBOF = m_bEOF = true;
    }
}

bool CRecordset::LandOn(int index) {
    Slot& slot = m_slots[size_t(index)];
    if (!Fetch(slot.key)) { // removed through another recordset since the requery
        slot.deleted = true;
        return false;
    }
    m_nCurrent = index;
    Visit(index);
    m_bBOF = m_bEOF = false;
    return true;
}

// The record count grows with the furthest slot reached: landing on slot 9 first counts slots 0 to
// 9 at once, less the deleted ones. Going back adds nothing, because m_nVisitedTo does not go
// down. MoveLast is thus the way to a full count.
void CRecordset::Visit(int index) {
    for (; m_nVisitedTo <= index; ++m_nVisitedTo) {
        Slot& slot = m_slots[size_t(m_nVisitedTo)];
        if (!slot.visited && !slot.deleted) {
            slot.visited = true;
            ++m_nRecordCount;
        }
    }
}

void CRecordset::MoveFirst() {
    RequireOpen();
    EnsureKeys();
    m_eEditMode = dbEditNone;
    MoveFromOrNone(0, 1);
}

void CRecordset::MoveLast() {
    RequireOpen();
    EnsureKeys();
    m_eEditMode = dbEditNone;
    MoveFromOrNone(int(m_slots.size()) - 1, -1);
}

void CRecordset::MoveNext() {
    RequireOpen();
    EnsureKeys();
    if (m_bEOF)
        throw CDatabaseException(kNoCurrentRecord);
    m_eEditMode = dbEditNone;
    if (!MoveFrom(m_nCurrent + 1, 1)) {
        // One past the last slot, so that MovePrev starts at the last row again. The members still
        // hold the row that was left.
        m_nCurrent = int(m_slots.size());
        m_bEOF = true;
        m_bBOF = false;
    }
}

void CRecordset::MovePrev() {
    RequireOpen();
    EnsureKeys();
    if (m_bBOF)
        throw CDatabaseException(kNoCurrentRecord);
    m_eEditMode = dbEditNone;
    if (!MoveFrom(m_nCurrent - 1, -1)) {
        // The mirror of MoveNext: from -1 the next step forward begins at slot 0.
        m_nCurrent = -1;
        m_bBOF = true;
        m_bEOF = false;
    }
}

// The map is built on first use, as a plain walk does not need it. Deleted slots are found too, so
// callers check the mark; an unknown key gives -1.
int CRecordset::IndexOf(CBookmark key) {
    if (!m_bIndexBuilt) {
        m_index.clear();
        m_index.reserve(m_slots.size());
        for (size_t i = 0; i < m_slots.size(); ++i)
            m_index.emplace(m_slots[i].key, int(i));
        m_bIndexBuilt = true;
    }
    auto it = m_index.find(key);
    return it == m_index.end() ? -1 : it->second;
}

bool CRecordset::FindFirst(const CCriteria& criteria) {
    return Find(criteria, -1);
}

bool CRecordset::FindNext(const CCriteria& criteria) {
    RequireOpen();
    EnsureKeys();
    // Before the first row the search covers all slots; past the last it finds nothing, as no slot
    // index is higher than the position.
    return Find(criteria, m_bBOF && !m_bEOF ? -1 : m_nCurrent);
}

// Runs the criteria on the whole table and keeps the keys that have a slot here, which is how the
// recordset's own filter still applies. When nothing is found the current row and members stay,
// but an edit in progress has ended.
bool CRecordset::Find(const CCriteria& criteria, int after) {
    RequireOpen();
    EnsureKeys();
    m_eEditMode = dbEditNone;
    // Repeated FindNext calls with equal criteria step through the same list; a write through the
    // file or an added slot forces a new query.
    const bool cached = m_bFindValid && m_findCriteria == criteria && m_findWrites == m_pFile->WriteCount() &&
                        m_findSlots == m_slots.size();
    if (!cached) {
        const std::vector<CBookmark> keys = SelectKeys(criteria, QString());
        m_findIndices.clear();
        for (CBookmark key : keys) {
            const int index = IndexOf(key);
            if (index >= 0)
                m_findIndices.push_back(index);
        }
        std::sort(m_findIndices.begin(), m_findIndices.end());
        m_findCriteria = criteria;
        m_findWrites = m_pFile->WriteCount();
        m_findSlots = m_slots.size();
        m_bFindValid = true;
    }
    // Takes the first match beyond the position: with matches at slots 2, 5 and 9 and the search
    // after 5, it goes to 9.
    for (auto it = std::upper_bound(m_findIndices.begin(), m_findIndices.end(), after);
         it != m_findIndices.end(); ++it) {
        if (m_slots[size_t(*it)].deleted)
            continue;
        // A search over many rows reads them as a walk does, in windows of the rows found.
        const auto from = it;
        ReadAhead([&](int k) { return k < m_findIndices.end() - from ? from[k] : -1; });
        if (LandOn(*it))
            return true;
    }
    return false;
}

// Reads the table once to answer many finds by one column, and keeps the result for the pair of
// columns until a write or a change of slots. The reference points into m_lookups, so it must not
// be used after the keyset is cleared.
const QHash<QString, qint64>& CRecordset::FirstValuesBy(const QString& by, const QString& value) {
    RequireOpen();
    EnsureKeys();
    RequireColumn(by);
    RequireColumn(value);
    Lookup& lookup = m_lookups[PlainName(by) + u'|' + PlainName(value)];
    if (lookup.read && lookup.writes == m_pFile->WriteCount() && lookup.nSlots == m_slots.size())
        return lookup.values;
    lookup.values.clear();
    lookup.integersRead = false;
    // The row a find lands on: among the recordset's own rows, the first in its order.
    QHash<QString, int> firstAt;
    CEngineStatement rows(*m_pFile, QLatin1String("SELECT ") + QuoteName(m_source.key) + QLatin1String(", ") +
                                        QuoteName(by) + QLatin1String(", ") + QuoteName(value) +
                                        QLatin1String(" FROM ") + QuoteName(m_source.table));
    rows.Bind({});
    while (rows.Next()) {
        const int index = IndexOf(rows.Integer(0));
        const CEngineStatement::EType byType = rows.Type(1);
        if (index < 0 || m_slots[size_t(index)].deleted || byType == CEngineStatement::EType::Null)
            continue;
        const QString key = byType == CEngineStatement::EType::Integer ? QString::number(rows.Integer(1))
                                                                       : rows.Value(1).toString();
        const auto seen = firstAt.constFind(key);
        // Rows come in no set order, so the lowest slot wins: a text met at slot 8 and then at
        // slot 3 takes the value of slot 3, and a later one at slot 6 is passed over.
        if (seen != firstAt.constEnd() && *seen < index)
            continue;
        firstAt.insert(key, index);
        // A NULL value counts as 0, as it does when read into a member.
        lookup.values.insert(key,
                             rows.Type(2) == CEngineStatement::EType::Null ? 0 : rows.Value(2).toLongLong());
    }
    lookup.read = true;
    lookup.writes = m_pFile->WriteCount();
    lookup.nSlots = m_slots.size();
    return lookup.values;
}

const QHash<qint64, qint64>& CRecordset::FirstIntegersBy(const QString& by, const QString& value) {
    const QHash<QString, qint64>& texts = FirstValuesBy(by, value);
    Lookup& lookup = m_lookups[PlainName(by) + u'|' + PlainName(value)];
    if (!lookup.integersRead) {
        lookup.integers.clear();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            bool ok = false;
            const qint64 number = it.key().toLongLong(&ok);
            // Just the plain spelling of a number counts: "7" enters under 7, while "007" is left
            // out, as it is a different text and could clash with "7".
            if (ok && QString::number(number) == it.key())
                lookup.integers.insert(number, it.value());
        }
        lookup.integersRead = true;
    }
    return lookup.integers;
}

void CRecordset::AddNew() {
    RequireOpen();
    if (m_eEditMode != dbEditNone)
        CancelUpdate();
    // Taken after any earlier edit is cancelled, so it holds the current row and not half-made
    // changes. Update and CancelUpdate put it back.
    m_saved = SnapshotRow();
    ResetRow();
    m_eEditMode = dbEditAdd;
}

void CRecordset::Edit() {
    RequireOpen();
    // Pending keys must be read before the snapshot, because reading them lands on the first row
    // and refills the members.
    EnsureKeys();
    if (m_eEditMode != dbEditNone)
        CancelUpdate();
    RequireCurrentRow();
    if (m_slots[size_t(m_nCurrent)].deleted)
        throw CDatabaseException(kRecordDeleted);
    m_saved = SnapshotRow();
    m_eEditMode = dbEditInProgress;
}

void CRecordset::CancelUpdate() {
    if (m_eEditMode == dbEditNone)
        throw CDatabaseException(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    RestoreSnapshot(m_saved);
    m_eEditMode = dbEditNone;
}

// Writes the members as a new row after AddNew, or the changed columns of the current row after
// Edit. An add then gives the members back to the row that was current; an edit leaves the new
// values in them.
void CRecordset::Update() {
    RequireOpen();
    if (m_eEditMode == dbEditNone)
        throw CDatabaseException(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const QVariantList values = StoreRow();
    const QString table = QuoteName(m_source.table);

    if (m_eEditMode == dbEditAdd) {
        // A key left at 0 is given by the engine's counter, which never hands out a key again.
        const bool explicitKey = values[m_nKeyField].toLongLong() != 0;
        // The two cases need different column lists, with and without the key, so a statement is
        // kept for each.
        std::unique_ptr<QSqlQuery>& insert = explicitKey ? m_pInsertKey : m_pInsert;
        if (!insert) {
            QString columns, marks;
            for (size_t i = 0; i < m_fields.size(); ++i) {
                if (!explicitKey && int(i) == m_nKeyField)
                    continue;
                columns +=
                    (columns.isEmpty() ? QString() : QStringLiteral(", ")) + QuoteName(m_fields[i].name);
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            }
            insert = PrepareQuery(QLatin1String("INSERT INTO ") + table + QLatin1String(" (") + columns +
                                  QLatin1String(") VALUES (") + marks + u')');
        }
        // Marks are counted apart from fields because the key may be skipped: with the key as the
        // first of three fields, the second and third go to marks 0 and 1.
        int position = 0;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!explicitKey && i == m_nKeyField)
                continue;
            insert->bindValue(position++, values[i]);
        }
        CDatabaseFile::Run(*insert);
        const CBookmark key =
            explicitKey ? values[m_nKeyField].toLongLong() : insert->lastInsertId().toLongLong();
        insert->finish();
        NoteOwnWrite(key, key, nullptr);
        m_lastModified = key;
        m_bHasLastModified = true;
        if (m_bKeysPending) {
            // The keys read later hold the row where the order puts it.
            RestoreSnapshot(m_saved);
            m_eEditMode = dbEditNone;
            return;
        }

        // The new row joins the end of the recordset; the current row stays where it was.
        const bool pastEnd = m_nCurrent >= int(m_slots.size());
        m_slots.push_back({key, true, false});
        if (m_bIndexBuilt)
            m_index[key] = int(m_slots.size()) - 1;
        if (pastEnd)
            m_nCurrent = int(m_slots.size());
        // The slot is added as already visited and counted here, so Visit will not count it again
        // when a walk reaches it.
        ++m_nRecordCount;
        m_lastModified = key;
        m_bHasLastModified = true;
        RestoreSnapshot(m_saved);
        m_eEditMode = dbEditNone;
        return;
    }

    EnsureKeys();
    // Only the columns that changed are written, so a column that another recordset changed
    // meanwhile keeps its new value.
    QString assignments;
    QVariantList bound;
    const QVariantList now = SnapshotRow();
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Both sides are snapshots, so dates compare as QDateTime; what gets bound below is the
        // stored form from values.
        if (now[i] == m_saved[i])
            continue;
        assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) +
                       QuoteName(m_fields[size_t(i)].name) + QLatin1String(" = ?");
        bound << values[i];
    }
    // The row is looked up by the key it had before the edit, so an edit may change the key
    // itself.
    const CBookmark oldKey = m_saved[m_nKeyField].toLongLong();
    const CBookmark newKey = values[m_nKeyField].toLongLong();
    if (!assignments.isEmpty()) {
        // A walk that edits its rows changes the same columns each time: keep a few statements.
        auto cached = m_updates.find(assignments);
        if (cached == m_updates.end()) {
            auto prepared =
                PrepareQuery(QLatin1String("UPDATE ") + table + QLatin1String(" SET ") + assignments +
                             QLatin1String(" WHERE ") + QuoteName(m_source.key) + QLatin1String(" = ?"));
            // The text of the assignments is the cache key, and m_fields order makes the same set
            // of columns give the same text. At 16 statements the whole cache is emptied before
            // the next one enters.
            if (m_updates.size() >= 16)
                m_updates.clear();
            cached = m_updates.emplace(assignments, std::move(prepared)).first;
        }
        QSqlQuery& query = *cached->second;
        for (int i = 0; i < bound.size(); ++i)
            query.bindValue(i, bound[i]);
        query.bindValue(int(bound.size()), oldKey);
        CDatabaseFile::Run(query);
        const int affected = query.numRowsAffected();
        query.finish();
        NoteOwnWrite(oldKey, newKey, &values);
        // No row had the old key, so it was removed meanwhile. The edit mode stays on after this
        // throw, and CancelUpdate can still restore the members.
        if (affected == 0)
            throw CDatabaseException(kRecordDeleted);
        if (newKey != oldKey && m_nCurrent >= 0 && m_nCurrent < int(m_slots.size())) {
            m_slots[size_t(m_nCurrent)].key = newKey;
            // The slot now has another key, so the map from keys to slots must be built again at
            // the next lookup.
            m_bIndexBuilt = false;
        }
    }
    // Reached also when nothing changed: no statement is run, yet the edit ends and the row counts
    // as the last modified.
    m_lastModified = newKey;
    m_bHasLastModified = true;
    m_eEditMode = dbEditNone;
}

// Removes the current row from the table but leaves its slot, marked, as the current position. The
// members keep the old values; a move steps on from there, while Edit or a second Delete throws.
void CRecordset::Delete() {
    RequireOpen();
    EnsureKeys();
    if (m_eEditMode != dbEditNone)
        CancelUpdate();
    RequireCurrentRow();
    Slot& slot = m_slots[size_t(m_nCurrent)];
    if (slot.deleted)
        throw CDatabaseException(kRecordDeleted);
    {
        const auto query =
            PrepareQuery(QLatin1String("DELETE FROM ") + QuoteName(m_source.table) +
                         QLatin1String(" WHERE ") + QuoteName(m_source.key) + QLatin1String(" = ?"));
        query->bindValue(0, slot.key);
        CDatabaseFile::Run(*query);
        query->finish();
    }
    NoteOwnWrite(slot.key, slot.key, nullptr);
    slot.deleted = true;
    if (slot.visited)
        --m_nRecordCount;
}

// The bookmark is the row's key, not its position, so it still finds the row after a requery that
// puts it in another place.
CBookmark CRecordset::GetBookmark() const {
    RequireOpen();
    EnsureKeys();
    RequireCurrentRow();
    return m_slots[size_t(m_nCurrent)].key;
}

void CRecordset::SetBookmark(CBookmark bookmark) {
    RequireOpen();
    EnsureKeys();
    m_eEditMode = dbEditNone;
    const int index = IndexOf(bookmark);
    if (index < 0)
        throw CDatabaseException(QStringLiteral("Not a valid bookmark."));
    Slot& slot = m_slots[size_t(index)];
    if (slot.deleted)
        throw CDatabaseException(kRecordDeleted);
    // The row may have been removed through another recordset. The slot is then marked, and the
    // position and members stay as they were.
    if (!Fetch(slot.key)) {
        slot.deleted = true;
        throw CDatabaseException(kRecordDeleted);
    }
    m_nCurrent = index;
    m_bBOF = m_bEOF = false;
}

// An added row does not become current, so passing this key to SetBookmark is the way to reach it.
// Requery keeps it; Close forgets it.
CBookmark CRecordset::GetLastModifiedBookmark() const {
    RequireOpen();
    if (!m_bHasLastModified)
        throw CDatabaseException(kNoCurrentRecord);
    return m_lastModified;
}

// The transaction belongs to the file, so it covers writes made by other recordsets that share it.
void CRecordset::BeginTrans() {
    RequireOpen();
    m_pFile->BeginTrans();
}

void CRecordset::CommitTrans() {
    RequireOpen();
    m_pFile->CommitTrans();
}

// Slots and members are left as they are; a Requery reads the keys as they stand after the
// rollback.
void CRecordset::Rollback() {
    RequireOpen();
    m_pFile->Rollback();
}

// Spares callers the test, but the pointers themselves must not be null. An exception from Close
// ends the loop, leaving later sets open.
void CloseIfOpen(std::initializer_list<CRecordset*> sets) {
    for (CRecordset* set : sets) {
        if (set->IsOpen())
            set->Close();
    }
}
