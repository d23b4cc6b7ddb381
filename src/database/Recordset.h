// The recordset: one table of one database file, walked a row at a time with the row in its
// members, as every form, report and programming step reads and writes the installation.

#pragma once

#include "database/Criteria.h"
#include "database/DatabaseException.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CDatabaseFile;

// A row's identity within its recordset: the value of its key column.
using CBookmark = qint64;

// Column types of the record fields.
enum class EFieldType { Long, Short, Byte, Bool, Text, DateTime, Double };

// The binding of one column to one member of a recordset.
struct CFieldBinding {
    QString name;
    EFieldType type;
    void* member;
};

// Collects the bindings a recordset class declares in its DoFieldExchange.
class CFieldExchange {
public:
    void Bind(const char* name, EFieldType type, void* member);
    const std::vector<CFieldBinding>& Fields() const { return m_fields; }

private:
    std::vector<CFieldBinding> m_fields;
};

void DFX_Long(CFieldExchange* pFX, const char* name, qint32& value);
void DFX_Short(CFieldExchange* pFX, const char* name, qint16& value);
void DFX_Byte(CFieldExchange* pFX, const char* name, quint8& value);
void DFX_Bool(CFieldExchange* pFX, const char* name, bool& value);
void DFX_Text(CFieldExchange* pFX, const char* name, QString& value);
void DFX_DateTime(CFieldExchange* pFX, const char* name, QDateTime& value);
void DFX_Double(CFieldExchange* pFX, const char* name, double& value);

// What a recordset reads by default: its table, its key column and its row order
// (key order when none is given).
struct CTableSource {
    QString table;
    QString key;
    CSortSpec order;
};

// The record set of one table of one database file, positioned on one row at a time, whose
// column members hold that row. The filter and sort apply at Open and Requery only. Rows are
// held as keys; a row's columns are read when it becomes current.
class CRecordset {
public:
    enum EEditMode { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

    CRecordset();
    virtual ~CRecordset();
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;

    // Folder of the database file, set by whoever opens the recordset.
    QString m_strFolder;
    CCriteria m_strFilter;
    CSortSpec m_strSort;
    int m_nFields = 0;

    void Open();
    // Opens without reading which rows there are, at BOF and EOF: for ReadEveryRow alone.
    void OpenToReadEveryRow();
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }
    void Requery();

    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();
    bool IsBOF() const { return m_bBOF; }
    bool IsEOF() const { return m_bEOF; }
    // The current row was deleted through this recordset: its members still hold the old values.
    bool IsDeleted() const {
        return m_nCurrent >= 0 && m_nCurrent < int(m_slots.size()) && m_slots[size_t(m_nCurrent)].deleted;
    }
    // Rows visited so far: 1 after Open or Requery when there are rows, all after MoveLast,
    // one more per added row, one less per deleted row.
    int GetRecordCount() const { return m_nRecordCount; }

    // Every row the filter lets through, in the recordset's order, read by one statement: each row
    // is loaded into the members and then visit runs. The position does not move, so afterwards the
    // members hold the last row read, not the current one: for a recordset of the caller's own.
    // With columns named, only those are read; the other members keep their values.
    void ReadEveryRow(const std::function<void()>& visit, const QStringList& columns = {});
    // Requery, and ReadEveryRow over the new rows from the same statement: the rows are sorted once,
    // and the rows visited are the rows of the keyset. Afterwards the recordset stands on its first
    // row, as after Requery.
    void RequeryReadingEveryRow(const std::function<void()>& visit, const QStringList& columns = {});

    // TRUE when a row of the recordset meets the criteria; it becomes the current row.
    // Otherwise the position stays as it was.
    // The number of rows of the table that meet the condition (all rows for an empty one), counted by
    // the engine; the recordset's own rows, filter and position are left alone.
    int CountRows(const CCriteria& where = CCriteria()) const;

    bool FindFirst(const CCriteria& criteria);
    bool FindNext(const CCriteria& criteria);
    // For each value of column by, the whole number in column value of the row that FindFirst
    // would find for "by = that value" (values as texts). Read in one statement and kept until the
    // file is written or the recordset requeried; the current row does not move.
    const QHash<QString, qint64>& FirstValuesBy(const QString& by, const QString& value);
    // The same for the values of by that are whole numbers, keyed by the number: what
    // FirstValuesBy answers for QString::number(n).
    const QHash<qint64, qint64>& FirstIntegersBy(const QString& by, const QString& value);

    void AddNew();
    void Edit();
    void Update();
    void Delete();
    void CancelUpdate();
    int GetEditMode() const { return m_eEditMode; }

    CBookmark GetBookmark() const;
    void SetBookmark(CBookmark bookmark);
    CBookmark GetLastModifiedBookmark() const;

    // Bulk work runs in one transaction on the recordset's file (see also CTransaction).
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // The file the recordset opens: the folder followed by the class's file name.
    virtual QString GetDefaultDBName() const = 0;
    virtual CTableSource GetDefaultSQL() const = 0;
    // The column bindings, in field-exchange order.
    const std::vector<CFieldBinding>& Fields();
    std::shared_ptr<CDatabaseFile> File() const { return m_pFile; }

protected:
    virtual void DoFieldExchange(CFieldExchange* pFX) = 0;

    // A table that grows by appends and is rarely walked (the event log) reads its keys when it is
    // first moved on, not at every open and requery; the rows are those of the table then, in the
    // filter and order of the requery. Its file keeps only a small page cache (a walk reads each
    // page once).
    bool m_bKeysOnDemand = false;

private:
    struct Slot {
        CBookmark key;
        bool visited;
        bool deleted;
    };

    void RequireOpen() const;
    // Throws unless the recordset is on a row (which may have been deleted).
    void RequireCurrentRow() const;
    void EnsureBound();
    // Forgets the rows and the position: no rows, at BOF and EOF.
    void ClearKeyset();
    void BuildKeyset();
    void ReadKeys(const CCriteria& filter, const QString& orderBy);
    void EnsureKeys() const {
        if (m_bKeysPending)
            const_cast<CRecordset*>(this)->ReadPendingKeys();
    }
    void ReadPendingKeys();
    // The ORDER BY of the recordset's order: its sort, or its table's order, then the key.
    QString OrderBy();
    // Throws, naming it, unless the recordset has a column of that name.
    void RequireColumn(const QString& name) const;
    // A forward-only statement on the recordset's file.
    std::unique_ptr<QSqlQuery> PrepareQuery(const QString& sql) const;
    // The keys of the table's rows that meet where, in the order orderBy names (none: any order).
    std::vector<CBookmark> SelectKeys(const CCriteria& where, const QString& orderBy) const;
    // ReadEveryRow; with keys given, the key of every row read is added to them.
    void ReadRows(const std::function<void()>& visit, const QStringList& columns,
                  std::vector<CBookmark>* keys);
    // Makes keys the keyset and moves to its first row.
    void UseKeys(const std::vector<CBookmark>& keys);
    bool Fetch(CBookmark key);
    void LoadRow(const QSqlQuery& query);
    QString ColumnList() const;
    // Reads the rows a walk will meet next in one statement, when the row is not read yet. The
    // walk meets the slots slotAt(0), slotAt(1), ... up to the first -1.
    void ReadAhead(const std::function<int(int)>& slotAt);
    void NoteOwnWrite(CBookmark oldKey, CBookmark newKey, const QVariantList* stored);
    // The row in the form the engine stores it, and as the members hold it.
    QVariantList StoreRow() const;
    QVariantList SnapshotRow() const;
    void RestoreSnapshot(const QVariantList& values);
    void RestoreRow(const QVariantList& values);
    void ResetRow();
    // Moves to the first live row from index start going in direction step; false when none.
    bool MoveFrom(int start, int step);
    // As MoveFrom; with no live row there the recordset is at BOF and EOF.
    void MoveFromOrNone(int start, int step);
    // Makes the row at index current; false (and the row marked deleted) when it is gone.
    bool LandOn(int index);
    void Visit(int index);
    int IndexOf(CBookmark key);
    bool Find(const CCriteria& criteria, int after);
    void ClearStatements();

    std::shared_ptr<CDatabaseFile> m_pFile;
    std::vector<CFieldBinding> m_fields;
    int m_nKeyField = -1;
    CTableSource m_source;

    std::vector<Slot> m_slots;
    std::unordered_map<CBookmark, int> m_index;
    bool m_bIndexBuilt = false;
    int m_nCurrent = -1;
    int m_nVisitedTo = 0; // every slot below this index has been visited
    int m_nRecordCount = 0;
    bool m_bBOF = true;
    bool m_bEOF = true;
    bool m_bKeysPending = false;
    CCriteria m_pendingFilter;
    QString m_pendingOrder;

    EEditMode m_eEditMode = dbEditNone;
    QVariantList m_saved; // the row as it was before AddNew or Edit
    CBookmark m_lastModified = 0;
    bool m_bHasLastModified = false;

    // The last search, reused by FindNext while nothing was written.
    CCriteria m_findCriteria;
    std::vector<int> m_findIndices;
    quint64 m_findWrites = 0;
    size_t m_findSlots = 0;
    bool m_bFindValid = false;

    struct Lookup {
        bool read = false;
        quint64 writes = 0;
        size_t nSlots = 0;
        QHash<QString, qint64> values;
        bool integersRead = false;
        QHash<qint64, qint64> integers;
    };
    std::map<QString, Lookup> m_lookups;

    std::unordered_map<CBookmark, QVariantList> m_rowCache;
    quint64 m_rowCacheWrites = ~quint64(0);
    int m_nWindow = 32;
    int m_nCacheHits = 0;

    std::map<QString, std::unique_ptr<QSqlQuery>> m_updates;
    std::unique_ptr<QSqlQuery> m_pFetch;
    std::unique_ptr<QSqlQuery> m_pReadAhead;
    std::unique_ptr<QSqlQuery> m_pInsert;
    std::unique_ptr<QSqlQuery> m_pInsertKey;
};

// Closes each of sets that is open, in the order given.
void CloseIfOpen(std::initializer_list<CRecordset*> sets);
