// The lookups forms and reports ask of the recordsets: controller, network and cardholder names,
// validation groups, display lines. A database error is shown here; the lookup then finds nothing.

#include "database/BusyCursor.h"
#include "database/SetDisplayMessages.h"
#include "database/SetEntryCodes.h"
#include "database/SetPhoneEntries2.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "database/SetUsers2.h"
#include "database/SetValidationGroup.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <new>

namespace {
void ShowError(const CDatabaseException& e) {
    AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
}

// Whether the members hold a row that exists: the lookups may answer from it without a search.
bool OnLiveRow(const CRecordset& set) {
    // A closed set, an empty one, one walked past either end and one standing on a deleted row all
    // answer false, which sends the caller on to a real search.
    return set.IsOpen() && !set.IsBOF() && !set.IsEOF() && !set.IsDeleted();
}

// A search whose database error is shown and answers false.
template <class Find>
bool FindShowingError(Find find) {
    // Only CDatabaseException stops here; another exception passes through to the caller. A false
    // result therefore means either no such row or a failed search, and the message box is the one
    // thing that tells them apart.
    try {
        return find();
    } catch (const CDatabaseException& e) {
        ShowError(e);
        return false;
    }
}

// Finds the row whose key column holds id; the current row answers when it is that row.
bool FindByKey(CRecordset& set, long currentKey, const char* column, long id) {
    return FindShowingError([&] {
        // currentKey is the caller's key member, copied before the call. It counts only when the
        // set is on a live row, since the members can still hold the values of a row that is gone.
        // Asking twice for the same id then costs no second search.
        if (OnLiveRow(set) && currentKey == id)
            return true;
        return set.FindFirst(Crit(column) == id);
    });
}

// Network and channel letters: 0x40 + number, whatever the number.
QChar Letter(int number) {
    // 1 gives A, 4 gives D and 8 gives H; 0 gives the @ sign.
    return QChar(char16_t(0x40 + number));
}
} // namespace

void ReportGuardedDatabaseError(const CDatabaseException& e) {
    AfxMessageBox(QStringLiteral("DAO Database exception"));
    e.ReportError();
}

void ReportGuardedMemoryError() {
    AfxMessageBox(QStringLiteral("Memory exception - out of memory"));
}

namespace {
// Runs body; a memory or database exception is reported and answers failed.
template <class Result, class Body>
Result RunGuarded(Result failed, Body body) {
    // Unlike FindShowingError this also catches running out of memory, and the caller picks the
    // value that stands for failure. The return after the handlers is reached only once an error
    // has been reported.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        ReportGuardedMemoryError();
    } catch (const CDatabaseException& e) {
        ReportGuardedDatabaseError(e);
    }
    return failed;
}
} // namespace

// Controllers

void CSetTarviks2::DoFieldExchange(CFieldExchange* pFX) {
    // The order of these calls is also the column order of a newly created table, because
    // CreateDatabaseTable walks the same bindings. The searches below name TarvikID, NetAddress
    // and NodeAddress as text, so a column renamed here must be renamed there too.
    DFX_Long(pFX, "TarvikID", m_TarvikID);
    DFX_Long(pFX, "NodeID", m_NodeID);
    DFX_Text(pFX, "TarvikName", m_TarvikName);
    DFX_Text(pFX, "RelayAName", m_RelayAName);
    DFX_Text(pFX, "RelayBName", m_RelayBName);
    DFX_Text(pFX, "RelayCName", m_RelayCName);
    DFX_Text(pFX, "RelayDName", m_RelayDName);
    DFX_Bool(pFX, "EmergA", m_EmergA);
    DFX_Bool(pFX, "EmergB", m_EmergB);
    DFX_Bool(pFX, "EmergC", m_EmergC);
    DFX_Bool(pFX, "EmergD", m_EmergD);
    DFX_Byte(pFX, "NodeAddress", m_NodeAddress);
    DFX_Byte(pFX, "NetAddress", m_NetAddress);
    DFX_Byte(pFX, "LastMonitored", m_LastMonitored);
    DFX_Byte(pFX, "LastEventLog", m_LastEventLog);
    DFX_Short(pFX, "DoorScheduleA", m_DoorScheduleA);
    DFX_Short(pFX, "DoorScheduleB", m_DoorScheduleB);
    DFX_Short(pFX, "DoorScheduleC", m_DoorScheduleC);
    DFX_Short(pFX, "DoorScheduleD", m_DoorScheduleD);
    DFX_Bool(pFX, "OverwriteGlobalButtonSchedule", m_OverwriteGlobalButtonSchedule);
    DFX_Bool(pFX, "ResetAfterProgram", m_ResetAfterProgram);
    DFX_Bool(pFX, "AccessEntry", m_AccessEntry);
    DFX_Text(pFX, "FileName", m_FileName);
    DFX_Bool(pFX, "SubsetA", m_SubsetA);
    DFX_Bool(pFX, "SubsetB", m_SubsetB);
    DFX_Bool(pFX, "SubsetC", m_SubsetC);
    DFX_Bool(pFX, "SubsetD", m_SubsetD);
}

bool CSetTarviks2::IsInDoorSchedule(int nChannel, int nSchedule) const {
    // A schedule outside the word's 16 bits is in no word.
    if (nSchedule < 1 || nSchedule > 16)
        return false;
    qint16 word;
    switch (nChannel) {
    case 1:
        word = m_DoorScheduleA;
        break;
    case 2:
        word = m_DoorScheduleB;
        break;
    case 3:
        word = m_DoorScheduleC;
        break;
    case 4:
        word = m_DoorScheduleD;
        break;
    default:
        return false;
    }
    // Schedule 1 is bit 0 and schedule 16 is bit 15. With the word 5 (binary 101), schedule 3
    // gives 5 >> 2 = 1 and is in, while schedule 2 gives 5 >> 1 = 2, whose low bit is 0, and is
    // out. The cast is there because a word with schedule 16 set is negative as a qint16;
    // unsigned, the shift brings in zeros.
    return (quint16(word) >> (nSchedule - 1)) & 1;
}

// Net 2, node 5, channel 3 with the prefix gives "[B5C] " and then relay C's name. A channel
// outside 1 to 4 adds no name, so the result is the bare prefix, or an empty string without one.
QString CSetTarviks2::GetRelayLabel(int nChannel, bool bPrefix) const {
    QString label;
    if (bPrefix)
        label = u'[' + QString(Letter(m_NetAddress)) + QString::number(m_NodeAddress) + Letter(nChannel) +
                QStringLiteral("] ");
    switch (nChannel) {
    case 1:
        label += m_RelayAName;
        break;
    case 2:
        label += m_RelayBName;
        break;
    case 3:
        label += m_RelayCName;
        break;
    case 4:
        label += m_RelayDName;
        break;
    default:
        break;
    }
    return label;
}

QString CSetTarviks2::GetNodeLabel() const {
    return u'[' + QString(Letter(m_NetAddress)) + QString::number(m_NodeAddress) + QStringLiteral("]  ") +
           m_TarvikName;
}

bool CSetTarviks2::FindTarvikID(long nID) {
    return FindByKey(*this, m_TarvikID, "TarvikID", nID);
}

bool CSetTarviks2::FindTarvik(quint8 net, quint8 node) {
    return FindShowingError([&] {
        // Net and node must both match, as in the search below, so the shortcut cannot answer with
        // a controller that has the same node address on another net.
        if (OnLiveRow(*this) && m_NetAddress == net && m_NodeAddress == node)
            return true;
        return FindFirst(Crit("NetAddress") == net && Crit("NodeAddress") == node);
    });
}

QString CSetTarviks2::GetFileName() const {
    // The name comes from the database: only a plain file name inside the images folder is used.
    const QString& name = m_FileName;
    // An empty result means there is no usable name. The two dot names are folders, either slash
    // would lead out of the images folder, and a zero character would cut the name short in a
    // C-string file call. So "plan.bmp" comes back unchanged and "../plan.bmp" comes back empty.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(QChar(0)))
        return QString();
    return name;
}

// Networks

QString CSetTKNetworks::GetNetName(quint8 net) {
    try {
        // Net 0 asks for the row the set already stands on, and the net that is current needs no
        // search. Another net moves the set, so a caller walking the networks loses its place.
        if (net != 0 && net != m_Net) {
            if (!FindFirst(Crit("Net") == net))
                return QStringLiteral("Net not found");
        }
    } catch (const CDatabaseException& e) {
        ShowError(e);
    }
    return u'[' + QString(Letter(m_Net)) + QStringLiteral("] ") + m_NodeName;
}

bool CSetTKNetworks::FindNodeID(long nID) {
    return FindShowingError([&] { return FindFirst(Crit("NodeID") == nID); });
}

// Cardholders

QString CSetUsers2::GetFullName() const {
    return m_LastName + u' ' + m_FirstName;
}

bool CSetUsers2::FindUser(long nID) {
    return FindByKey(*this, m_UserID, "UserID", nID);
}

QString CSetUsers2::GetStatusText() const {
    // The date is tested before the active flag, so a suspended cardholder whose date has passed
    // reads Expired. The never-expires flag overrides the date, and the active flag then decides.
    if (m_ExpirationDate < CClock::Now() && !m_NeverExpiers)
        return QStringLiteral("Expired");
    return m_Active ? QStringLiteral("Active") : QStringLiteral("Suspended");
}

QString CSetUsers2::GetHomePhoneDigits() const {
    QString digits;
    // The range test keeps ASCII digits alone, where QChar::isDigit would also accept digits of
    // other scripts. "(555) 010-1234" becomes "5550101234".
    for (QChar c : m_HomePhone) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// Validation groups

void CSetValidationGroup::Fill(CComboTarget& combo, bool bNotAssigned) {
    try {
        // The combo is not cleared first, and the set is left past its last row. After a database
        // error the entries added so far stay and nothing is selected here.
        MoveFirst();
        int n = 0;
        while (!IsEOF()) {
            // Each row adds exactly one entry, so entries follow row positions. "Not assigned"
            // takes the place of the first row's name, and a nameless row shows its position: rows
            // "", "Staff", "" give "Not assigned", "Staff", "2" with the flag and "0", "Staff",
            // "2" without it.
            if (bNotAssigned && n == 0)
                combo.AddString(QStringLiteral("Not assigned"));
            else if (m_Name.isEmpty())
                combo.AddString(QString::asprintf("%d", n));
            else
                combo.AddString(m_Name);
            ++n;
            MoveNext();
        }
        combo.SetCurSel(0);
    } catch (const CDatabaseException& e) {
        ShowError(e);
    }
}

void CSetValidationGroup::FillGroupCombo(CComboTarget& combo) {
    Fill(combo, false);
}

void CSetValidationGroup::FillGroupComboNotAssigned(CComboTarget& combo) {
    Fill(combo, true);
}

QString CSetValidationGroup::GetGroupName(quint8 group) {
    try {
        // A row that is found answers with its name even when that name is empty. The numbered
        // text below serves a missing row or a database error, and has the wording a new
        // installation's rows start with.
        if (FindFirst(Crit("ValidationGroupNumber") == group))
            return m_Name;
    } catch (const CDatabaseException& e) {
        ShowError(e);
    }
    return QString::asprintf("Validation Group %d", int(group));
}

bool CSetValidationGroup::GetNextName(QString& name, bool bFromFirst) {
    // The result says whether another row follows, not whether name was filled. Rows A, B and C
    // give A with true, B with true and C with false, so the caller must use name before it tests
    // the result. The recordset's own position carries the walk, so nothing else may move the set
    // between calls.
    return RunGuarded(false, [&] {
        if (bFromFirst)
            MoveFirst();
        if (IsEOF())
            return false;
        name = m_Name;
        MoveNext();
        return !IsEOF();
    });
}

// Display messages

bool CSetDisplayMessages::GetDisplayMessage(QString& text, int nIndex) {
    return RunGuarded(false, [&] {
        // Indexes start at 0 and MessagesID at 1: index 0 is row 1 and index 39 is row 40. When no
        // row matches, text keeps what it held.
        if (!FindFirst(Crit("MessagesID") == nIndex + 1))
            return false;
        text = m_Message;
        return true;
    });
}

bool CSetDisplayMessages::SetDisplayMessage(const QString& text, int nIndex) {
    return RunGuarded(false, [&] {
        if (!FindFirst(Crit("MessagesID") == nIndex + 1))
            return false;
        // The member is changed between Edit and Update, since that pair is what writes the row.
        // Requery then rereads the set, so callers should not count on the position they had
        // before.
        Edit();
        m_Message = text;
        Update();
        Requery();
        return true;
    });
}

// Directory and entry codes

int CSetPhoneEntries2::GetEntryCount() {
    return RunGuarded(0, [&] {
        // The filter goes so that the whole directory is counted, and it stays cleared afterwards.
        // MoveLast comes before the count because a DAO-style record count covers only the rows
        // visited so far; an empty set, at both ends at once, has no last row to move to.
        m_strFilter.Clear();
        Requery();
        if (!(IsBOF() && IsEOF()))
            MoveLast();
        return GetRecordCount();
    });
}

namespace {
void SortAndRequery(CRecordset& set, const CSortSpec& sort) {
    // The sort is in place before the set is opened or requeried, so both read in the new order.
    // Database errors are not caught here and reach the caller.
    set.m_strSort = sort;
    if (!set.IsOpen())
        set.Open();
    CBusyCursor wait;
    set.Requery();
}
} // namespace

void CSetPhoneEntries2::SetSortAndRequery(const CSortSpec& sort) {
    SortAndRequery(*this, sort);
}

void CSetEntryCodes::SetSortAndRequery(const CSortSpec& sort) {
    SortAndRequery(*this, sort);
}
