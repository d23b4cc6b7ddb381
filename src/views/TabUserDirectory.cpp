// The cardholder's telephone-directory codes: assigning, surrendering and each code's entry. Edits
// are saved when the selection moves or the editor saves; nothing is written without right 0.

#include "views/TabUserDirectory.h"

#include "application/CVDoc.h"
#include "application/DirectoryCodes.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Shows the directory codes one cardholder owns and lets the operator assign, edit and surrender
// them. Reload fills the list through LoadCardholderCodes, which calls OnSelchangeCodeList to load
// the chosen entry into the members and, by UpdateData(false), into the controls. SaveShownEntry
// goes the other way and writes to the row named by m_nEntryID, so it has to run before that id
// changes. m_bFieldsLoaded is false while the controls do not match that row, which turns the save
// off. All lookups share g_setPhoneEntries2, so each search moves the current row for the others.
constexpr int kSubsetIds[4] = {1693, 1694, 1695, 1696};
constexpr int kTenantLimit = 24;
constexpr int kPhoneLimit = 12;
// The most the edit can hold; the length actually required comes from DirectoryCodes::CodeLength
// and is checked in OnChangeCode and OnAssign.
constexpr int kCodeLimit = 4;

QString Id(int id) {
    return QStringLiteral("id%1").arg(id);
}

} // namespace

CTabUserDirectory::CTabUserDirectory(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CTabUserDirectory"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QGroupBox(QStringLiteral("Telephone Directory"), this);
    frame->setObjectName(Id(1532));
    outer->addWidget(frame);
    auto* columns = new QHBoxLayout(frame);

    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    m_grpAssign = new QGroupBox(QStringLiteral("Assign dir code"), frame);
    m_grpAssign->setObjectName(Id(1678));
    auto* assignLayout = new QHBoxLayout(m_grpAssign);
    m_wndCode = new QLineEdit(m_grpAssign);
    m_wndCode->setObjectName(Id(1123));
    m_wndCode->setMaxLength(kCodeLimit);
    // With non-digits kept out here, OnChangeCode has just the length to check.
    m_wndCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_wndCode));
    m_wndCode->setMaximumWidth(70);
    m_btnAssign = new QPushButton(QStringLiteral("&Assign"), m_grpAssign);
    m_btnAssign->setObjectName(Id(1496));
    assignLayout->addWidget(m_wndCode);
    assignLayout->addWidget(m_btnAssign);
    left->addWidget(m_grpAssign);
    m_grpSurrender = new QGroupBox(QStringLiteral("Surrender dir code"), frame);
    m_grpSurrender->setObjectName(Id(1679));
    auto* surrenderLayout = new QHBoxLayout(m_grpSurrender);
    m_btnSurrender = new QPushButton(QStringLiteral("&Surrender"), m_grpSurrender);
    m_btnSurrender->setObjectName(Id(1497));
    surrenderLayout->addWidget(m_btnSurrender);
    left->addWidget(m_grpSurrender);
    left->addWidget(new QLabel(QStringLiteral("Dir codes assigned to this cardholder:"), frame));
    m_wndList = new QListWidget(frame);
    m_wndList->setObjectName(Id(1498));
    // Sorting is by text, which for digit codes of equal length is also numeric order: 0010 comes
    // before 0100.
    m_wndList->setSortingEnabled(true);
    left->addWidget(m_wndList, 1);

    auto* right = new QGridLayout;
    columns->addLayout(right, 1);
    right->addWidget(new QLabel(QStringLiteral("Tenant Name:"), frame), 0, 0);
    m_wndTenant = new QLineEdit(frame);
    m_wndTenant->setObjectName(Id(1114));
    m_wndTenant->setMaxLength(kTenantLimit);
    right->addWidget(m_wndTenant, 0, 1);
    right->addWidget(new QLabel(QStringLiteral("Telephone Number:"), frame), 1, 0);
    m_wndPhone = new QLineEdit(frame);
    m_wndPhone->setObjectName(Id(1134));
    m_wndPhone->setMaxLength(kPhoneLimit);
    right->addWidget(m_wndPhone, 1, 1);
    m_chkExtended = new QCheckBox(QStringLiteral("Extended talk time"), frame);
    m_chkExtended->setObjectName(Id(1499));
    right->addWidget(m_chkExtended, 2, 0, 1, 2);
    auto* subsets = new QGroupBox(QStringLiteral("Directory Subsets"), frame);
    auto* subsetLayout = new QGridLayout(subsets);
    for (int i = 0; i < 4; ++i) {
        m_chkSubsets[size_t(i)] = new QCheckBox(QStringLiteral("Subset %1").arg(QChar(u'A' + i)), subsets);
        m_chkSubsets[size_t(i)]->setObjectName(Id(kSubsetIds[i]));
        subsetLayout->addWidget(m_chkSubsets[size_t(i)], i, 0);
        // clicked fires for the operator's clicks but not for setChecked, so UpdateData(false)
        // does not come back through here.
        connect(m_chkSubsets[size_t(i)], &QCheckBox::clicked, this,
                [this, i](bool on) { m_abSubsets[size_t(i)] = on; });
    }
    right->addWidget(subsets, 3, 0, 1, 2);
    right->setRowStretch(4, 1);

    // Page start.
    const bool mayWork = AfxCanOperatorDo(0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_btnAssign, m_btnSurrender, m_grpAssign, m_grpSurrender})
        w->setVisible(mayWork);
    m_wndTenant->setEnabled(mayWork);
    m_wndPhone->setEnabled(mayWork);
    m_chkExtended->setEnabled(mayWork);
    // Without the right nothing is written, so the subsets are not offered either.
    for (QCheckBox* box : m_chkSubsets)
        box->setEnabled(mayWork);
    UpdateData(false);

    connect(m_btnAssign, &QPushButton::clicked, this, &CTabUserDirectory::OnAssign);
    connect(m_btnSurrender, &QPushButton::clicked, this, &CTabUserDirectory::OnSurrender);
    connect(m_wndList, &QListWidget::currentRowChanged, this, [this] { OnSelchangeCodeList(); });
    connect(m_wndCode, &QLineEdit::textEdited, this, &CTabUserDirectory::OnChangeCode);
    connect(m_wndPhone, &QLineEdit::textEdited, this, &CTabUserDirectory::OnChangePhone);
}

// True reads the controls into the members, false shows the members. Reading takes the code edit
// and the subset boxes along with the entry's fields, so a caller that wants one of them gets all
// of them.
void CTabUserDirectory::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strCode = m_wndCode->text();
        m_strTenant = m_wndTenant->text();
        m_strPhone = m_wndPhone->text();
        m_bExtended = m_chkExtended->isChecked();
        for (size_t i = 0; i < 4; ++i)
            m_abSubsets[i] = m_chkSubsets[i]->isChecked();
    } else {
        m_wndCode->setText(m_strCode);
        // A code set by the program also becomes the text OnChangeCode falls back to.
        m_strPreviousCode = m_strCode;
        m_wndTenant->setText(m_strTenant);
        m_wndPhone->setText(m_strPhone);
        m_chkExtended->setChecked(m_bExtended);
        for (size_t i = 0; i < 4; ++i)
            m_chkSubsets[i]->setChecked(m_abSubsets[i]);
    }
}

// The subset boxes are left out on purpose of use: a cardholder without codes can still have
// subsets ticked, and OnAssign writes them into the new entry.
void CTabUserDirectory::EnableFields(bool enable) {
    const bool mayWork = AfxCanOperatorDo(0);
    m_wndList->setEnabled(enable);
    m_wndTenant->setEnabled(enable && mayWork);
    m_wndPhone->setEnabled(enable && mayWork);
    m_chkExtended->setEnabled(enable && mayWork);
}

// Rebuilds the list for m_nUserID and selects the first code that starts with the given one, or
// the first row if none does. The result tells whether the cardholder has codes at all.
bool CTabUserDirectory::LoadCardholderCodes(const QString& code) {
    // Edits of the entry shown so far are kept before the list goes.
    SaveShownEntry();
    // From here until the new entry is shown, m_nEntryID still names the old row. With the flag
    // down, the SaveShownEntry inside OnSelchangeCodeList cannot write the new contents into it.
    m_bFieldsLoaded = false;
    {
        // Clearing the list and setting the row would otherwise run OnSelchangeCodeList in the
        // middle of the rebuild; it is called explicitly below instead.
        const QSignalBlocker blocker(m_wndList);
        m_wndList->clear();
        try {
            CSetPhoneEntries2& set = g_setPhoneEntries2;
            const CCriteria owner = Crit("UserID") == m_nUserID;
            if (m_nUserID != 0 && set.FindFirst(owner)) {
                do {
                    auto* item = new QListWidgetItem(set.m_UserDirectoryCode);
                    // The entry's id travels with the item, so later lookups do not depend on the
                    // code text.
                    item->setData(Qt::UserRole, set.m_EntryNumberID);
                    m_wndList->addItem(item);
                } while (set.FindNext(owner));
            } else {
                // Without codes there is no row to take subsets from, so the boxes start from the
                // default for the next assignment.
                m_abSubsets = DirectoryCodes::kSubsetAOnly;
                m_strCode.clear();
            }
        } catch (const CDatabaseException& e) {
            e.ReportError();
        }
        // The choice is made after all items are in, because sorting may move rows as they are
        // added. -1 means no selection.
        int select = m_wndList->count() > 0 ? 0 : -1;
        for (int i = 0; i < m_wndList->count(); ++i) {
            if (m_wndList->item(i)->text().startsWith(code, Qt::CaseInsensitive)) {
                select = i;
                break;
            }
        }
        m_wndList->setCurrentRow(select);
    }
    UpdateData(false);
    if (m_wndList->count() > 0) {
        m_bHasCodes = true;
        OnSelchangeCodeList();
        m_bFieldsLoaded = true;
        EnableFields(true);
    } else {
        // A cardholder without codes is about to be offered one, so running out of free codes is
        // worth a message here. When codes exist the flag stays as the caller set it.
        m_bReportExhaustion = true;
        OnSelchangeCodeList();
        m_bReportExhaustion = false;
        m_bHasCodes = false;
        m_bFieldsLoaded = true;
        EnableFields(false);
    }
    return m_bHasCodes;
}

void CTabUserDirectory::Reload(const QString& code) {
    m_bHasCodes = LoadCardholderCodes(code);
    emit hasCodesChanged(m_bHasCodes);
}

// Writes the controls back to the entry m_nEntryID names, if they differ. An id of 0 means no
// entry is shown.
void CTabUserDirectory::SaveShownEntry() {
    if (m_nEntryID == 0 || !m_bFieldsLoaded)
        return;
    // Without the right to work with cardholders nothing is written.
    if (!AfxCanOperatorDo(0))
        return;
    try {
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        if (!set.FindFirst(Crit("EntryNumberID") == m_nEntryID))
            return;
        UpdateData(true);
        // Comparing first keeps a mere change of selection from marking the data as changed. The
        // subsets are compared separately below, on the same current row.
        if (m_strTenant != set.m_TenentName || m_strPhone != set.m_PhoneNumber ||
            m_bExtended != set.m_ExtendedTalkTime) {
            set.Edit();
            set.m_TenentName = m_strTenant;
            set.m_PhoneNumber = m_strPhone;
            set.m_ExtendedTalkTime = m_bExtended;
            set.Update();
            MarkDataChanged();
        }
        if (DirectoryCodes::GetSubsets(set) != m_abSubsets) {
            set.Edit();
            DirectoryCodes::SetSubsets(set, m_abSubsets);
            set.Update();
            MarkDataChanged();
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

void CTabUserDirectory::OnSelchangeCodeList() {
    const CBusyCursor busy;
    // m_nEntryID still names the entry being left, so its edits go to the right row. Moving the id
    // first would write them into the newly selected entry.
    SaveShownEntry();
    const QListWidgetItem* item = m_wndList->currentItem();
    m_nEntryID = item ? item->data(Qt::UserRole).toInt() : 0;
    try {
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        if (item && set.FindFirst(Crit("EntryNumberID") == m_nEntryID)) {
            m_abSubsets = DirectoryCodes::GetSubsets(set);
            m_strTenant = set.m_TenentName;
            m_strPhone = set.m_PhoneNumber;
            m_bExtended = set.m_ExtendedTalkTime;
        } else {
            // With no selection, or a row that is gone, the fields are emptied; the subsets keep
            // their value for the next assignment.
            m_strTenant.clear();
            m_strPhone.clear();
            m_bExtended = false;
        }
        // Without a document, or with a directory size of zero, there is nothing to suggest and
        // m_strCode stays as it is. Otherwise a suggestion replaces what was in the code edit.
        if (m_pDoc && m_pDoc->GetDirectorySize() > 0)
            SuggestFreeCode();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    UpdateData(false);
    m_nFocusMoving = 1;
    // The suggestion is selected so that typing replaces it.
    m_wndCode->selectAll();
    m_nFocusMoving = 0;
}

void CTabUserDirectory::SuggestFreeCode() {
    m_strCode.clear();
    const int length = DirectoryCodes::CodeLength(m_pDoc);
    m_strCode = DirectoryCodes::NextFreeCode(length);
    // Ordinary moves through the list stay silent; the message appears when a load without codes
    // or an assignment has raised the flag. Lowering it afterwards gives one message per load.
    if (m_strCode.isEmpty() && m_bReportExhaustion) {
        AfxMessageBox(QString::asprintf("All directory codes from 1 to %d are assigned.",
                                        DirectoryCodes::LargestCode(length)),
                      MB_ICONEXCLAMATION);
        m_bReportExhaustion = false;
    }
}

void CTabUserDirectory::FocusCodeEdit() {
    m_nFocusMoving = 1;
    m_wndCode->setFocus();
    m_wndCode->selectAll();
    m_nFocusMoving = 0;
}

// The focus is set after the message box closes, since the box takes it while open.
void CTabUserDirectory::Refuse(const QString& text) {
    AfxMessageBox(text);
    FocusCodeEdit();
}

// Checks the code, fills a free row with the cardholder's name and home phone, then reloads the
// list with the new code selected. Each refusal returns before anything is written.
void CTabUserDirectory::OnAssign() {
    if (!AfxCanOperatorDo(0))
        return;
    const CBusyCursor busy;
    // This also reads the subset boxes, so the new entry gets the subsets ticked at this moment.
    UpdateData(true);
    const int length = DirectoryCodes::CodeLength(m_pDoc);
    // The length is checked before the content: with a length of 4, 12 is stopped here, while 0000
    // gets through to the all-zero test.
    if (m_strCode.size() != length) {
        AfxMessageBox(QString::asprintf("Directory Code must be %d digits.", length));
        UpdateData(false);
        FocusCodeEdit();
        return;
    }
    if (!DirectoryCodes::IsWellFormed(m_strCode, length)) {
        Refuse(QStringLiteral("Invalid Directory Code."));
        return;
    }
    // OnSurrender gives the rows it empties the code 0000, so such a code cannot belong to a
    // cardholder.
    if (DirectoryCodes::IsAllZero(m_strCode)) {
        Refuse(QString::asprintf("Directory entry %s is not allowed.", qPrintable(m_strCode)));
        return;
    }
    try {
        if (DirectoryCodes::IsInUse(m_strCode)) {
            Refuse(QStringLiteral("The entered Directory Code is already in use."));
            return;
        }
        CSetUsers2& users = g_setUsers2;
        if (!users.FindFirst(Crit("UserID") == m_nUserID))
            return;
        // Last name first, cut to the 24 characters the tenant edit accepts.
        const QString tenant =
            QStringLiteral("%1 %2").arg(users.m_LastName, users.m_FirstName).left(kTenantLimit);
        const QString phone = users.GetHomePhoneDigits();
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        // The Edit below works on the current row, so nothing may move g_setPhoneEntries2 between
        // this search and it. A failed search has two messages: no rows were ever set up, or all
        // of them are taken.
        if (!DirectoryCodes::FindFirstFreeSlot()) {
            const int rows = m_pDoc ? m_pDoc->GetDirectorySize() : 0;
            if (rows == 0)
                Refuse(QStringLiteral("%1%2%3").arg(
                    QStringLiteral("The maximum directory entries is set to zero.\n\n"),
                    QStringLiteral(
                        "You must initialize the maximim directory entries in the Telephone Directory tab "),
                    QStringLiteral("of the Global screen.")));
            else
                Refuse(QString::asprintf("All %d Directory Codes are used.\nInitialize more directory codes.",
                                         rows));
            return;
        }
        set.Edit();
        DirectoryCodes::SetSubsets(set, m_abSubsets);
        set.m_UserID = m_nUserID;
        set.m_TenentName = tenant;
        set.m_ExtendedTalkTime = false;
        set.m_PhoneNumber = phone;
        set.m_UserDirectoryCode = m_strCode;
        set.Update();
        m_strTenant = tenant;
        m_strPhone = phone;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    // A copy is needed because m_strCode is cleared below and then takes the next suggestion,
    // while Reload still has to find the new code.
    const QString code = m_strCode;
    // The controls now show the new entry's name and phone, but m_nEntryID is still the one
    // selected before. Lowering the flag keeps Reload from saving them into that row.
    m_bFieldsLoaded = false;
    m_strCode.clear();
    UpdateData(false);
    MarkDataChanged();
    // If this assignment used up the last free code, the reload says so.
    m_bReportExhaustion = true;
    Reload(code);
    m_bReportExhaustion = false;
}

// Takes the selected code away after a confirmation. The row is not deleted: it is emptied, with
// owner 0 and code 0000.
void CTabUserDirectory::OnSurrender() {
    if (!AfxCanOperatorDo(0))
        return;
    const QListWidgetItem* item = m_wndList->currentItem();
    if (!item)
        return;
    if (AfxMessageBox(QStringLiteral("Are you sure you want to remove this directory entry?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const CBusyCursor busy;
    try {
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        if (set.FindFirst(Crit("EntryNumberID") == item->data(Qt::UserRole).toInt())) {
            m_strTenant.clear();
            m_strPhone.clear();
            m_bExtended = false;
            set.Edit();
            set.m_UserID = 0;
            set.m_TenentName.clear();
            set.m_PhoneNumber.clear();
            set.m_ExtendedTalkTime = false;
            set.m_UserDirectoryCode = QStringLiteral("0000");
            DirectoryCodes::SetSubsets(set, DirectoryCodes::kSubsetAOnly);
            set.Update();
            // The subset boxes still show the old entry. If it had subset B ticked, the save at
            // the start of Reload would find a difference from the reset row and write B back.
            m_bFieldsLoaded = false;
            UpdateData(false);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    // OnAssign refuses all-zero codes, so this matches none that it assigned, and the selection
    // falls to the first remaining row.
    Reload(QStringLiteral("0000"));
    MarkDataChanged();
}

void CTabUserDirectory::OnChangeCode(const QString& text) {
    const int length = DirectoryCodes::CodeLength(m_pDoc);
    if (text.size() > length) {
        // The whole edit is undone, not just cut. With a length of 3, typing 4 after 123 gives
        // 1234, which goes back to 123. setText does not fire textEdited, so this does not call
        // itself.
        m_wndCode->setText(m_strPreviousCode);
        AfxMessageBox(QString::asprintf("Please enter a %d digit directory code.", length));
        return;
    }
    m_strPreviousCode = text;
}

// Removes whatever is not a digit, whether typed or pasted, and reports it once per edit.
void CTabUserDirectory::OnChangePhone(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits == text)
        return;
    AfxMessageBox(QStringLiteral("Please enter an integer."));
    // setText sends the cursor to the end, so its place is worked out first. Typing a dash after
    // 555 leaves the cursor at 4; one character is dropped, which gives 3. The qMax below covers
    // more characters dropped than stood before the cursor.
    const int at = m_wndPhone->cursorPosition() - int(text.size() - digits.size());
    m_wndPhone->setText(digits);
    m_wndPhone->setCursorPosition(qMax(0, at));
    m_wndPhone->setFocus();
}

void CTabUserDirectory::closeEvent(QCloseEvent* event) {
    // Closing does not move the selection, so the shown entry has to be saved here.
    SaveShownEntry();
    QWidget::closeEvent(event);
}
