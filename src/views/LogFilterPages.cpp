// The event-log filter pages: each turns what is checked into its part of the report filter and
// keeps its selection for the next time. Only rows whose check changed are written back.

#include "views/LogFilterPages.h"

#include "application/CVApp.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"
#include "views/FoldedListItem.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Builds five filter pages that share one pattern: the constructor fills the controls, UpdateData
// turns the checked ones into m_strFilter, and OnClose, where a page defines it here, saves the
// choice. Dates and types are kept in the program settings, doors and cardholders as bits in their
// own records, while the source boxes start unchecked. The two database pages walk the shared
// global recordsets and so move their current record.
const QString kStoredDate = QStringLiteral("MM/dd/yyyy");
// Holds the number a row stands for: an event type, a packed door code or a user ID.
constexpr int kDataRole = Qt::UserRole;
// Whether the row was checked when the page was filled: only changed rows are written back.
constexpr int kWasCheckedRole = Qt::UserRole + 1;

// Rows cannot be selected because the check mark alone is the choice. Sorting is on from the
// start, so a row's number is settled only once the list is full.
QListWidget* MakeCheckList(QWidget* page, int id) {
    auto* list = new QListWidget(page);
    list->setObjectName(QStringLiteral("id%1").arg(id));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setSortingEnabled(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    return list;
}

// Everything is set before the item is added, so the list places it with its final text and sends
// no change signals for it. The list then owns the item.
QListWidgetItem* AddCheckRow(QListWidget* list, const QString& text, int data, bool checked) {
    auto* item = new CFoldedListItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(kDataRole, data);
    item->setData(kWasCheckedRole, checked);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    list->addItem(item);
    return item;
}

// Moves to the first row unless the recordset is empty.
void FromFirst(CRecordset& set) {
    // An empty set stays at its end, so the callers' loops stop before the first pass.
    if (!(set.IsBOF() && set.IsEOF()))
        set.MoveFirst();
}

bool IsChecked(const QListWidgetItem* item) {
    return item->checkState() == Qt::Checked;
}

// Leaves kWasCheckedRole alone, so OnClose still sees the cleared rows as changed and writes them.
void UncheckAll(QListWidget* list) {
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(Qt::Unchecked);
}

// A stored "%m/%d/%Y" date; today when the text is none.
QDate StoredDate(const QString& text) {
    // A text that does not match the pattern gives an invalid date, as an empty one does.
    const QDate date = QDate::fromString(text, kStoredDate);
    return date.isValid() ? date : QDate::currentDate();
}

} // namespace

// --- Dates ---

CLogFilterDates::CLogFilterDates(QWidget* parent) : CLogFilterPage(parent) {
    setObjectName(QStringLiteral("CLogFilterDates"));
    m_wndAllDates = new QCheckBox(QStringLiteral("All dates"), this);
    m_wndAllDates->setObjectName(QStringLiteral("id1487"));
    auto* period = new QGroupBox(QStringLiteral("Time Period"), this);
    m_wndFrom = new QDateEdit(period);
    m_wndFrom->setObjectName(QStringLiteral("id1639"));
    m_wndTo = new QDateEdit(period);
    m_wndTo->setObjectName(QStringLiteral("id1640"));
    for (QDateEdit* edit : {m_wndFrom, m_wndTo}) {
        edit->setCalendarPopup(true);
        // Only the display follows the desktop's language; saving goes through kStoredDate.
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    }
    auto* grid = new QVBoxLayout(period);
    grid->addWidget(new QLabel(QStringLiteral("From:"), period));
    grid->addWidget(m_wndFrom);
    grid->addWidget(new QLabel(QStringLiteral("To:"), period));
    grid->addWidget(m_wndTo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_wndAllDates);
    layout->addWidget(period);
    layout->addStretch();

    // The dates are stored as "%m/%d/%Y" whatever the desktop's language.
    const CProgramSetting& settings = theApp.m_acbProgramSetting;
    m_wndFrom->setDate(StoredDate(settings.m_strEventStartDate));
    m_wndTo->setDate(StoredDate(settings.m_strEventStopDate));
    m_wndAllDates->setChecked(settings.m_bAllDates != 0);
    // clicked comes only from the operator, not from setChecked, so the call below is needed to
    // bring the date boxes into their first state.
    connect(m_wndAllDates, &QCheckBox::clicked, this, [this] { OnAllDates(); });
    OnAllDates();
}

void CLogFilterDates::OnAllDates() {
    const bool all = m_wndAllDates->isChecked();
    m_wndFrom->setEnabled(!all);
    m_wndTo->setEnabled(!all);
}

// The filter is emptied first, so that "All dates" leaves no condition from an earlier call.
void CLogFilterDates::UpdateData() {
    m_strFilter = {};
    if (!m_wndAllDates->isChecked())
        m_strFilter = DatesFragment(m_wndFrom->date(), m_wndTo->date());
}

// Both dates are saved even when "All dates" is checked, so they are there again once the box is
// cleared.
void CLogFilterDates::OnClose() {
    UpdateData();
    CProgramSetting& settings = theApp.m_acbProgramSetting;
    settings.m_bAllDates = m_wndAllDates->isChecked() ? 1 : 0;
    settings.m_strEventStartDate = m_wndFrom->date().toString(kStoredDate);
    settings.m_strEventStopDate = m_wndTo->date().toString(kStoredDate);
}

// --- Types ---

namespace {
// One row of the types page: the number goes into the filter, the text is what the operator sees.
struct TypeRow {
    int type;
    const char* text;
};
// In type order; the sorted list shows them alphabetically, and bit i of "Selected events" is
// display row i.
const TypeRow kTypeRows[] = {
    {2, "Obstacle transmitters"},
    {3, "Panel mode change"},
    {4, "Access granted"},
    {5, "Lock open/closed"},
    {6, "Unlock"},
    {7, "Open/lock open request"},
    {8, "System errors"},
    {9, "Timer event"},
    {10, "Door alarm event"},
    {11, "Phone system event"},
    {14, "Unknown transmitter"},
    {20, "Corvane logs"},
};
} // namespace

// The rows are all added before the saved bits are applied, because each insertion into the sorted
// list can shift the row numbers.
CLogFilterTypes::CLogFilterTypes(QWidget* parent) : CLogFilterPage(parent) {
    setObjectName(QStringLiteral("CLogFilterTypes"));
    m_wndList = MakeCheckList(this, 1482);
    for (const TypeRow& row : kTypeRows)
        AddCheckRow(m_wndList, QString::fromLatin1(row.text), row.type, false);
    const int selected = theApp.m_acbProgramSetting.m_nSelectedEvents;
    for (int row = 0; row < m_wndList->count(); ++row) {
        // Rows start unchecked, so only set bits need work.
        if (selected & (1 << row))
            m_wndList->item(row)->setCheckState(Qt::Checked);
    }
}

// Collects the type numbers from the rows' data, not the row numbers, so the display order does
// not affect which types are asked for.
void CLogFilterTypes::UpdateData() {
    std::vector<int> types;
    for (int row = 0; row < m_wndList->count(); ++row) {
        if (IsChecked(m_wndList->item(row)))
            types.push_back(m_wndList->item(row)->data(kDataRole).toInt());
    }
    m_strFilter = TypesFragment(types);
}

// Bits follow the display order: "Access granted" and "Corvane logs" sort into rows 0 and 1, so
// checking just these two saves 3. Adding or renaming a type moves the rows and changes what a
// saved mask means.
void CLogFilterTypes::OnClose() {
    int mask = 0;
    for (int row = 0; row < m_wndList->count(); ++row) {
        if (IsChecked(m_wndList->item(row)))
            mask |= 1 << row;
    }
    theApp.m_acbProgramSetting.m_nSelectedEvents = mask;
}

void CLogFilterTypes::OnUncheckAll() {
    UncheckAll(m_wndList);
}

// --- Doors ---

CLogFilterDoors::CLogFilterDoors(QWidget* parent) : CLogFilterPage(parent) {
    setObjectName(QStringLiteral("CLogFilterDoors"));
    m_wndList = MakeCheckList(this, 1490);
    CSetTarviks2& controllers = g_setTarviks2;
    CSetTKNetworks& networks = g_setTKNetworks;
    try {
        for (FromFirst(controllers); !controllers.IsEOF(); controllers.MoveNext()) {
            // A controller whose network is not found gets no rows, since its door code needs the
            // net number.
            if (!networks.FindFirst(Crit("NodeID") == controllers.m_NodeID))
                continue;
            // Packs a door into one number: node address in bits 0 to 3, net from bit 4, channel
            // from bit 8. Net 2, address 5 and channel 3 give 0x325. UpdateData and OnClose take
            // it apart again, so the three must change together.
            const int netNode = (networks.m_Net << 4) | (controllers.m_NodeAddress & 0x0F);
            for (int channel = 1; channel <= 4; ++channel) {
                // Bit channel - 1 of m_LastEventLog holds the last choice for that door, so one
                // controller record serves four rows.
                AddCheckRow(m_wndList, controllers.GetRelayLabel(channel, true), netNode | (channel << 8),
                            controllers.m_LastEventLog & (1 << (channel - 1)));
            }
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// Splits the code into the net and node byte and the channel: 0x325 becomes the pair 0x25 and 3.
void CLogFilterDoors::UpdateData() {
    std::vector<std::pair<int, int>> doors;
    for (int row = 0; row < m_wndList->count(); ++row) {
        const QListWidgetItem* item = m_wndList->item(row);
        if (IsChecked(item)) {
            const int data = item->data(kDataRole).toInt();
            doors.emplace_back(data & 0xFF, (data >> 8) & 0xFF);
        }
    }
    m_strFilter = DoorsFragment(doors);
}

// Writes the changed rows in one transaction, so a failure part way leaves none of them saved.
void CLogFilterDoors::OnClose() {
    CSetTarviks2& controllers = g_setTarviks2;
    bool inTransaction = false;
    try {
        for (int row = 0; row < m_wndList->count(); ++row) {
            const QListWidgetItem* item = m_wndList->item(row);
            const bool checked = IsChecked(item);
            if (checked == item->data(kWasCheckedRole).toBool())
                continue;
            const int data = item->data(kDataRole).toInt();
            const int channel = (data >> 8) & 0xFF;
            // The row holds no record position, so the controller is looked up again by its
            // address and net; a row whose controller is gone is skipped.
            if (!controllers.FindFirst(Crit("NodeAddress") == (data & 0x0F) &&
                                       Crit("NetAddress") == ((data >> 4) & 0x0F)))
                continue;
            // Opened at the first row that really needs writing, so closing an unchanged page
            // starts no transaction. The flag is set after BeginTrans, so a failure there does not
            // lead to a Rollback.
            if (!inTransaction) {
                controllers.BeginTrans();
                inTransaction = true;
            }
            controllers.Edit();
            const quint8 bit = quint8(1 << (channel - 1));
            // Changes this channel's bit and keeps the others: with 5 stored, unchecking channel 3
            // clears bit 4 and leaves 1.
            controllers.m_LastEventLog = quint8((controllers.m_LastEventLog & ~bit) | (checked ? bit : 0));
            controllers.Update();
        }
        if (inTransaction)
            controllers.CommitTrans();
    } catch (const CDatabaseException& e) {
        // Also reached when CommitTrans itself throws, as the flag is still set then.
        if (inTransaction)
            controllers.Rollback();
        e.ReportError();
    }
}

void CLogFilterDoors::OnUncheckAll() {
    UncheckAll(m_wndList);
}

// --- Cardholders ---

CLogFilterCardholders::CLogFilterCardholders(QWidget* parent) : CLogFilterPage(parent) {
    setObjectName(QStringLiteral("CLogFilterCardholders"));
    m_wndList = MakeCheckList(this, 1411);
    CSetUsers2& users = g_setUsers2;
    try {
        // Sorting is off while filling, since placing each cardholder in order would be slow with
        // many of them.
        m_wndList->setSortingEnabled(false);
        for (FromFirst(users); !users.IsEOF(); users.MoveNext()) {
            // Deleted users stay in the table but are not offered. Bit 0 of m_LastEventLog is the
            // saved check.
            if (!users.m_Deleted)
                AddCheckRow(m_wndList, users.GetFullName(), users.m_UserID, users.m_LastEventLog & 1);
        }
    } catch (const CDatabaseException& e) {
        // Rows read before the failure stay in the list and are still sorted below.
        e.ReportError();
    }
    // Filled in one go, sorted once.
    m_wndList->setSortingEnabled(true);
    m_wndList->sortItems();
}

// Passes on the user IDs of the checked rows, in display order.
void CLogFilterCardholders::UpdateData() {
    std::vector<qint32> ids;
    for (int row = 0; row < m_wndList->count(); ++row) {
        if (IsChecked(m_wndList->item(row)))
            ids.push_back(m_wndList->item(row)->data(kDataRole).toInt());
    }
    m_strFilter = CardholdersFragment(ids);
}

// Works like the doors page, with one record per row: only changed rows are looked up, and the
// transaction starts with the first one found.
void CLogFilterCardholders::OnClose() {
    CSetUsers2& users = g_setUsers2;
    bool inTransaction = false;
    try {
        for (int row = 0; row < m_wndList->count(); ++row) {
            const QListWidgetItem* item = m_wndList->item(row);
            const bool checked = IsChecked(item);
            if (checked == item->data(kWasCheckedRole).toBool())
                continue;
            if (!users.FindFirst(Crit("UserID") == item->data(kDataRole).toInt()))
                continue;
            if (!inTransaction) {
                users.BeginTrans();
                inTransaction = true;
            }
            users.Edit();
            // Only bit 0 belongs to this page; a stored 6 becomes 7 when checked and goes back to
            // 6 when unchecked.
            users.m_LastEventLog = quint8((users.m_LastEventLog & ~1) | (checked ? 1 : 0));
            users.Update();
        }
        if (inTransaction)
            users.CommitTrans();
    } catch (const CDatabaseException& e) {
        if (inTransaction)
            users.Rollback();
        e.ReportError();
    }
}

void CLogFilterCardholders::OnUncheckAll() {
    UncheckAll(m_wndList);
}

// --- Sources ---

namespace {
// The id only names the control; the code used in the filter comes from the box's position.
struct SourceBox {
    int id;
    const char* text;
};
// In the order their conditions are written; box k stands for UserID -(k + 1).
const SourceBox kSourceBoxes[] = {{1527, "Panel operators"},  {1528, "Postal key"},      {1298, "Time Zone"},
                                  {1529, "Brightfob xmtr's"}, {2505, "Priority Access"}, {2500, "Host"}};
} // namespace

CLogFilterSources::CLogFilterSources(QWidget* parent) : CLogFilterPage(parent) {
    setObjectName(QStringLiteral("CLogFilterSources"));
    auto* layout = new QVBoxLayout(this);
    for (const SourceBox& b : kSourceBoxes) {
        auto* box = new QCheckBox(QString::fromLatin1(b.text), this);
        box->setObjectName(QStringLiteral("id%1").arg(b.id));
        layout->addWidget(box);
        // Kept in table order, because UpdateData works out each code from the index.
        m_boxes.push_back(box);
    }
    layout->addStretch();
}

void CLogFilterSources::UpdateData() {
    std::vector<int> codes;
    for (size_t k = 0; k < m_boxes.size(); ++k) {
        // The cast comes before the minus sign because k is unsigned. The first box, "Panel
        // operators", gives -1 and the last, "Host", gives -6.
        if (m_boxes[k]->isChecked())
            codes.push_back(-int(k + 1));
    }
    m_strFilter = SourcesFragment(codes);
}

// The boxes are separate controls and not list rows, so UncheckAll cannot serve here.
void CLogFilterSources::OnUncheckAll() {
    for (QCheckBox* box : m_boxes)
        box->setChecked(false);
}
