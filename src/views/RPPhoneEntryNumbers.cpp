// The telephone directory view: every used slot in table order, whatever sort a report left on the
// recordset, with adding, editing and freeing an entry.

#include "views/RPPhoneEntryNumbers.h"

#include "application/CVDoc.h"
#include "application/DirectoryCodes.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"
#include "views/DlgEditPhoneEntry.h"
#include "views/DoModal.h"
#include "views/ListCtrlEx.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the used slots of a fixed table of phone entries and lets an operator fill, change and
// free them. Slots are not inserted or removed here: adding writes into a free slot, and deleting
// resets the slot's fields. The owner field carries the state: 0 is free, -1 is an entry without
// cardholder, and a positive number is a cardholder's ID. The handlers work on the current row of
// shared global recordsets, so each one searches its row again right before writing. After a
// successful write the list is rebuilt and the data is marked as changed.
QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QStringLiteral("id%1").arg(id));
    return button;
}

// Writes the dialog's five values into the current row; an entry without cardholder is in subset A.
void WriteEntry(CSetPhoneEntries2& set, const CDlgEditPhoneEntry& dialog, bool keepSubsets) {
    // Edit has to come before the assignments and Update after them, as the fields are only a
    // buffer for the current row. The caller must have moved the recordset to the right row first.
    set.Edit();
    set.m_ExtendedTalkTime = dialog.m_bExtended;
    set.m_UserDirectoryCode = dialog.m_strCode;
    set.m_PhoneNumber = dialog.m_strPhone;
    set.m_TenentName = dialog.m_strTenant;
    set.m_UserID = dialog.m_nUserID;
    // With keepSubsets the stored subsets stay as they are; otherwise they are overwritten with
    // subset A alone.
    if (!keepSubsets)
        DirectoryCodes::SetSubsets(set, DirectoryCodes::kSubsetAOnly);
    set.Update();
}

} // namespace

// The document is fetched once and may be null, so the methods test it before calling into it.
CRPPhoneEntryNumbers::CRPPhoneEntryNumbers(QWidget* parent) : QWidget(parent), m_pDoc(GetActiveDoc()) {
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Telephone Directory"), this);
    outer->addWidget(frame, 1);
    auto* layout = new QVBoxLayout(frame);
    m_pList = new CListCtrlEx(frame);
    m_pList->setObjectName(QStringLiteral("id1493"));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_pList, 1);
    auto* buttons = new QHBoxLayout;
    m_pAdd = Button("&Add Directory Entry", 1626, frame);
    m_pEdit = Button("&Edit Directory Entry", 1019, frame);
    m_pDelete = Button("&Delete Directory Entry", 1020, frame);
    for (QPushButton* button : {m_pAdd, m_pEdit, m_pDelete})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Form start.
    m_pList->InsertColumn(0, QStringLiteral("Dir. Code"), CListCtrlEx::LVCFMT_LEFT, 65);
    m_pList->InsertColumn(1, QStringLiteral("Cardholder"), CListCtrlEx::LVCFMT_LEFT, 120);
    m_pList->InsertColumn(2, QStringLiteral("Tenant Name"), CListCtrlEx::LVCFMT_LEFT, 100);
    m_pList->InsertColumn(3, QStringLiteral("Telephone #"), CListCtrlEx::LVCFMT_LEFT, 85);
    m_pList->InsertColumn(4, QStringLiteral("Directory Subsets"), CListCtrlEx::LVCFMT_CENTER, 110);
    m_pList->InsertColumn(5, QStringLiteral("Ext. talk time"), CListCtrlEx::LVCFMT_CENTER, 75);
    // The widths were made for another font: a heading is never cut.
    for (int column = 0; column < m_pList->GetColumnCount(); ++column)
        m_pList->SetColumnWidth(
            column, qMax(m_pList->GetColumnWidth(column), m_pList->header()->sectionSizeHint(column)));
    FillList();
    // Without the right the buttons are hidden, but the list can still be double-clicked, so the
    // handlers ask for the right again.
    const bool mayWork = AfxCanOperatorDo(0);
    for (QPushButton* button : {m_pAdd, m_pEdit, m_pDelete})
        button->setVisible(mayWork);

    connect(m_pAdd, &QPushButton::clicked, this, &CRPPhoneEntryNumbers::OnAddEntry);
    connect(m_pEdit, &QPushButton::clicked, this, &CRPPhoneEntryNumbers::OnEditEntry);
    connect(m_pDelete, &QPushButton::clicked, this, &CRPPhoneEntryNumbers::OnDeleteEntry);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CRPPhoneEntryNumbers::OnDblclkList);
}

void CRPPhoneEntryNumbers::FillList() {
    const CBusyCursor busy;
    m_pList->DeleteAllItems();
    try {
        // The list follows the slots in table order, whatever sort a report left on the recordset.
        DirectoryCodes::UseTableOrder();
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        CSetUsers2& users = g_setUsers2;
        // An empty recordset is at both ends at once; then there is no first row to move to and
        // the loop does not run.
        if (!(set.IsBOF() && set.IsEOF()))
            set.MoveFirst();
        for (; !set.IsEOF(); set.MoveNext()) {
            // Skips free slots (0) and anything below -1. For example, owners 0, -1, 12 and -2
            // give two rows: the -1 entry with a dash as cardholder, and the entry of user 12.
            if (set.m_UserID == 0 || set.m_UserID < -1)
                continue;
            const int row = m_pList->InsertItem(m_pList->GetItemCount(), set.m_UserDirectoryCode);
            // The row carries the entry's ID because the sort at the end changes row numbers;
            // SelectedEntry reads it back.
            m_pList->SetItemData(row, set.m_EntryNumberID);
            QString cardholder = QStringLiteral("-");
            if (set.m_UserID > 0) {
                // When the cardholder is missing, the row stays in the list with just its code and
                // ID, so the entry can still be selected.
                if (!users.FindFirst(Crit("UserID") == set.m_UserID)) {
                    AfxMessageBox(QStringLiteral("Error in data base. \nUser ID not found."));
                    continue;
                }
                cardholder = QStringLiteral("%1 %2").arg(users.m_LastName, users.m_FirstName);
            }
            QString subsets;
            if (m_pDoc)
                m_pDoc->GetEntryRelaysText(subsets);
            m_pList->SetItemText(row, 1, cardholder);
            m_pList->SetItemText(row, 2, set.m_TenentName);
            m_pList->SetItemText(row, 3, set.m_PhoneNumber);
            m_pList->SetItemText(row, 4, subsets);
            m_pList->SetItemText(row, 5,
                                 set.m_ExtendedTalkTime ? QStringLiteral("Yes") : QStringLiteral("No"));
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    // Sorting waits until the rows are complete, since the loop fills them by row number. It also
    // runs after a database error, on the rows read so far.
    m_pList->sortItems(0, Qt::AscendingOrder);
}

// When no code is free, four spaces are returned instead of an empty string.
QString CRPPhoneEntryNumbers::FindFreeCode() {
    const QString code = DirectoryCodes::NextFreeCode(DirectoryCodes::CodeLength(m_pDoc));
    return code.isEmpty() ? QStringLiteral("    ") : code;
}

// Returns 0 when nothing is selected, which the callers rely on, so 0 cannot serve as an entry's
// ID.
int CRPPhoneEntryNumbers::SelectedEntry() const {
    const int row = m_pList->GetNextSelectedItem();
    return row < 0 ? 0 : int(m_pList->GetItemData(row));
}

void CRPPhoneEntryNumbers::OnAddEntry() {
    if (!AfxCanOperatorDo(0))
        return;
    CDlgEditPhoneEntry dialog(CDlgEditPhoneEntry::MODE_ADD, this);
    try {
        const CBusyCursor busy;
        // Asked before the dialog opens, so that nobody fills it in when there is no slot to store
        // it.
        if (!DirectoryCodes::FindFirstFreeSlot()) {
            AfxMessageBox(
                QStringLiteral("All directory entries are used.\nInitialize more directory entries."));
            return;
        }
        dialog.m_bExtended = false;
        // A code is proposed only when the document reports a directory size above 0; otherwise
        // the field starts empty.
        dialog.m_strCode = m_pDoc && m_pDoc->GetDirectorySize() > 0 ? FindFreeCode() : QString();
        dialog.m_nUserID = 0;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    try {
        const CBusyCursor busy;
        if (DirectoryCodes::IsInUse(dialog.m_strCode)) {
            AfxMessageBox(QString::asprintf("The entered directory code %s is already in use.",
                                            qPrintable(dialog.m_strCode)));
            return;
        }
        // The search is repeated because WriteEntry writes to the current row, and the dialog and
        // the code check ran since the first search.
        if (!DirectoryCodes::FindFirstFreeSlot())
            return;
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        WriteEntry(set, dialog, false);
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    FillList();
    MarkDataChanged();
}

void CRPPhoneEntryNumbers::OnEditEntry() {
    if (!AfxCanOperatorDo(0))
        return;
    const int entryID = SelectedEntry();
    if (entryID == 0) {
        AfxMessageBox(QStringLiteral("Please select the directory entry you want to edit."));
        return;
    }
    CSetPhoneEntries2& set = g_setPhoneEntries2;
    CDlgEditPhoneEntry dialog(CDlgEditPhoneEntry::MODE_EDIT, this);
    try {
        const CBusyCursor busy;
        if (!set.FindFirst(Crit("EntryNumberID") == entryID))
            return;
        dialog.m_bExtended = set.m_ExtendedTalkTime;
        dialog.m_strCode = set.m_UserDirectoryCode;
        dialog.m_strPhone = set.m_PhoneNumber;
        dialog.m_strTenant = set.m_TenentName;
        dialog.m_nUserID = set.m_UserID;
        dialog.m_abSubsets = DirectoryCodes::GetSubsets(set);
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    // Copies of the values as loaded; the dialog changes its own members, and the comparison after
    // it needs both states.
    const bool extended = dialog.m_bExtended;
    const QString code = dialog.m_strCode;
    const QString phone = dialog.m_strPhone;
    const QString tenant = dialog.m_strTenant;
    const int userID = dialog.m_nUserID;
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    // The dialog can also be accepted as a request to delete; other changes made in it are then
    // dropped.
    if (dialog.m_bDelete) {
        FreeSlot(entryID);
        return;
    }
    try {
        const CBusyCursor busy;
        // Finds the row again, as the shared recordset may have moved while the dialog was open.
        if (!set.FindFirst(Crit("EntryNumberID") == entryID))
            return;
        bool changed = dialog.m_bExtended != extended || dialog.m_strCode != code ||
                       dialog.m_strPhone != phone || dialog.m_strTenant != tenant ||
                       dialog.m_nUserID != userID;
        // A cardholder's subsets belong to the cardholder's page; an entry of its own is in subset A.
        const bool ownSubsets = set.m_UserID > 0;
        // Forces a write even if nothing was edited: an entry with owner -1 stored in two subsets
        // is put back to subset A when the dialog is accepted. The stored owner decides here, not
        // the one chosen in the dialog, so an entry going from -1 to user 12 also gets subset A.
        if (!ownSubsets && DirectoryCodes::GetSubsets(set) != DirectoryCodes::kSubsetAOnly)
            changed = true;
        // Without a change nothing is written, and the data is not marked as changed.
        if (!changed)
            return;
        WriteEntry(set, dialog, ownSubsets);
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    FillList();
    MarkDataChanged();
}

void CRPPhoneEntryNumbers::OnDeleteEntry() {
    if (!AfxCanOperatorDo(0))
        return;
    const int entryID = SelectedEntry();
    if (entryID == 0) {
        AfxMessageBox(QStringLiteral("Please select the directory entry you want to delete."));
        return;
    }
    FreeSlot(entryID);
}

// Frees the slot by resetting it and, if it was its owner's only entry, first clears the flag in
// the owner's user record.
void CRPPhoneEntryNumbers::FreeSlot(int entryID) {
    try {
        const CBusyCursor busy;
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        if (!set.FindFirst(Crit("EntryNumberID") == entryID))
            return;
        const int owner = set.m_UserID;
        const CCriteria owned = Crit("UserID") == owner;
        // True when exactly one entry has this owner. If user 12 has entries 3 and 8, FindNext
        // succeeds and the flag stays; once only 8 is left, freeing it clears the flag. The count
        // has to be taken while this slot still names its owner.
        if (set.FindFirst(owned) && !set.FindNext(owned)) {
            CSetUsers2& users = g_setUsers2;
            if (users.FindFirst(Crit("UserID") == owner) && users.m_GotPhoneEntryNumbers) {
                users.Edit();
                users.m_GotPhoneEntryNumbers = false;
                users.Update();
            }
        }
        // The owner searches may have left the recordset on another row, and the reset must hit
        // the requested one.
        if (!set.FindFirst(Crit("EntryNumberID") == entryID))
            return;
        set.Edit();
        set.m_ExtendedTalkTime = false;
        set.m_ValidationGroup = 0;
        set.m_UserDirectoryCode = QStringLiteral("0000");
        set.m_PhoneNumber.clear();
        set.m_TenentName.clear();
        // This is what makes FillList leave the slot out; the other resets remove the old entry's
        // values.
        set.m_UserID = 0;
        DirectoryCodes::SetSubsets(set, {false, false, false, false});
        set.Update();
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    FillList();
    MarkDataChanged();
}

// A double-click without a selected entry does nothing, instead of bringing up OnEditEntry's
// request to select one.
void CRPPhoneEntryNumbers::OnDblclkList() {
    if (AfxCanOperatorDo(0) && SelectedEntry() != 0)
        OnEditEntry();
}
