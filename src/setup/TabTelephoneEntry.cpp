// The telephone directory page. Initialize and Reset write at once and leave data to program; the
// panels' settings wait for Save, and the priority access password is masked on the screen.

#include "setup/TabTelephoneEntry.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DefaultDisplayMessages.h"
#include "memory_image/TKConstants.h"
#include "platform/MessageBox.h"
#include "setup/NetworkSettingDlg.h"
#include "views/DlgEditDisplayMessage.h"
#include "views/DoModal.h"
#include "views/IntEdit.h"
#include "views/ListCtrlEx.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Builds the directory page, fills it from the document and carries edits back along two paths.
// The GetSet calls of the document take a flag, true to read into the variable and false to write
// from it, so the same members serve page start and Save. Message texts edited by double-click
// live in the list until Save walks its rows, while the directory size never passes through Save
// and changes on Initialize alone. Handlers that change data check operator right 5 themselves,
// and those that touch messages raise the host form's changed flag.
QString Id(int id) {
    return QStringLiteral("id%1").arg(id);
}

// The order of the items matters: the index of the choice is the value exchanged with the
// document. In the PBX list "Off" is 0, "9" is 1 and "0" is 10, so reordering or inserting an item
// changes the meaning of stored settings.
QComboBox* Combo(int id, std::initializer_list<const char*> items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(Id(id));
    for (const char* item : items)
        combo->addItem(QString::fromLatin1(item));
    return combo;
}

} // namespace

CTabTelephoneEntry::CTabTelephoneEntry(CCVDoc* doc, CNetworkSettingDlg* parentForm, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_pParentForm(parentForm) {
    setObjectName(QStringLiteral("CTabTelephoneEntry"));
    // The changed flag starts cleared with each new page; a message edit or a reset sets it to 1.
    // The page also works without a host form, which is why each use of the pointer is guarded.
    if (m_pParentForm) {
        m_pParentForm->EnableApply(true);
        m_pParentForm->m_bTelephoneEntryChanged = 0;
    }
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left);
    auto* form = new QFormLayout;
    left->addLayout(form);
    // The panels need the password in the clear; on the screen it is masked.
    m_wndPassword = new QLineEdit(this);
    m_wndPassword->setObjectName(Id(1619));
    m_wndPassword->setEchoMode(QLineEdit::Password);
    m_wndPassword->setMaximumWidth(100);
    form->addRow(QStringLiteral("Priority access password:"), m_wndPassword);
    m_wndTalkTime = new QSpinBox(this);
    m_wndTalkTime->setObjectName(Id(1270));
    m_wndTalkTime->setRange(0, 255);
    // Stepping up from 255 goes to 0, and stepping down from 0 goes to 255.
    m_wndTalkTime->setWrapping(true);
    m_wndTalkTime->setMaximumWidth(80);
    form->addRow(QStringLiteral("Talk Time:"), m_wndTalkTime);
    m_cboBrightness = Combo(1272, {"High", "Medium", "Low", "Dim"}, this);
    form->addRow(QStringLiteral("Veltor Access Display Brightness:"), m_cboBrightness);
    m_cboPostalKey = Combo(1267, {"Relay A", "Relay B", "Relay C", "Relay D", "Buttons"}, this);
    form->addRow(QStringLiteral("Postal Key Door:"), m_cboPostalKey);
    m_cboPbx = Combo(1265, {"Off", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}, this);
    form->addRow(QStringLiteral("PBX Dialing Digit:"), m_cboPbx);
    auto* directory = new QGroupBox(QStringLiteral("Directory Codes"), this);
    auto* directoryForm = new QFormLayout(directory);
    m_cboCodeLength = Combo(1263, {"1", "2", "3", "4"}, directory);
    directoryForm->addRow(QStringLiteral("Directory Code Length:"), m_cboCodeLength);
    m_cboBegin = Combo(1264, {"Beginning (A)", "Middle (M)"}, directory);
    directoryForm->addRow(QStringLiteral("Directory Begins At:"), m_cboBegin);
    m_wndDirectorySize = new CIntEdit(directory);
    m_wndDirectorySize->setObjectName(Id(1122));
    m_wndDirectorySize->setMaximumWidth(80);
    m_btnInitialize = new QPushButton(QStringLiteral("&Initialize"), directory);
    m_btnInitialize->setObjectName(Id(1494));
    m_btnInitialize->setAutoDefault(false);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_wndDirectorySize);
    sizeRow->addWidget(m_btnInitialize);
    sizeRow->addStretch(1);
    directoryForm->addRow(QStringLiteral("Max directory entries:"), sizeRow);
    left->addWidget(directory);
    left->addStretch(1);

    auto* messages = new QGroupBox(QStringLiteral("Display Messages"), this);
    auto* messagesLayout = new QVBoxLayout(messages);
    m_pMessages = new CListCtrlEx(messages);
    m_pMessages->setObjectName(Id(1256));
    m_pMessages->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pMessages->setMinimumWidth(260);
    m_btnReset = new QPushButton(QStringLiteral("&Reset"), messages);
    m_btnReset->setObjectName(Id(1520));
    m_btnReset->setAutoDefault(false);
    messagesLayout->addWidget(m_pMessages, 1);
    messagesLayout->addWidget(m_btnReset, 0, Qt::AlignLeft);
    outer->addWidget(messages, 1);

    // Page start.
    if (m_pDoc) {
        // Without a document the members keep their initial values: -1 leaves the lists without a
        // choice, and talk time and directory size show 0.
        m_pDoc->GetSetPbxDigit(&m_nPbx, true);
        m_pDoc->GetSetTalkTime(&m_nTalkTime, true);
        m_pDoc->GetSetPostalKeyDoor(&m_nPostalKey, true);
        m_pDoc->GetSetDisplayBrightness(&m_nBrightness, true);
        m_pDoc->GetSetDirectoryCodeLength(&m_nCodeLength, true);
        m_pDoc->GetSetDirectoryBegin(&m_nBegin, true);
        m_pDoc->GetSetPriorityPassword(&m_strPassword, true);
        m_nCurrentSize = m_nRequestedSize = m_pDoc->GetDirectorySize();
    }
    // A stored value past the end of the list shows no choice instead of a wrong one. With the 11
    // PBX items, 10 selects "0" and 11 leaves the list empty; the member still holds 11 for Save
    // to write back.
    m_cboPbx->setCurrentIndex(m_nPbx < m_cboPbx->count() ? m_nPbx : -1);
    m_wndTalkTime->setValue(m_nTalkTime);
    m_cboPostalKey->setCurrentIndex(m_nPostalKey < m_cboPostalKey->count() ? m_nPostalKey : -1);
    m_cboBrightness->setCurrentIndex(m_nBrightness < m_cboBrightness->count() ? m_nBrightness : -1);
    m_cboCodeLength->setCurrentIndex(m_nCodeLength < m_cboCodeLength->count() ? m_nCodeLength : -1);
    m_cboBegin->setCurrentIndex(m_nBegin);
    m_wndDirectorySize->SetValue(m_nRequestedSize);
    m_pMessages->InsertColumn(0, QStringLiteral("Message #"), CListCtrlEx::LVCFMT_CENTER, 80);
    m_pMessages->InsertColumn(1, QStringLiteral("Display Message"), CListCtrlEx::LVCFMT_LEFT, 155);
    // The columns must exist before this call, as it puts the texts into column 1.
    FillMessages();
    // The given width cuts a 24-character line in most fonts.
    m_pMessages->resizeColumnToContents(1);
    m_pMessages->SetColumnWidth(1, std::max(155, m_pMessages->GetColumnWidth(1)));
    m_wndPassword->setText(m_strPassword);
    // The message list stays enabled without the right so it can still be read; its double-click
    // handler makes the check itself.
    const bool mayWrite = AfxCanOperatorDo(5);
    for (QWidget* w : std::initializer_list<QWidget*>{m_wndTalkTime, m_cboBrightness, m_cboPostalKey,
                                                      m_cboPbx, m_cboCodeLength, m_cboBegin, m_wndPassword,
                                                      m_wndDirectorySize, m_btnReset, m_btnInitialize})
        w->setEnabled(mayWrite);

    connect(m_pMessages, &QTreeWidget::itemDoubleClicked, this, &CTabTelephoneEntry::OnDblclkMessageList);
    connect(m_btnReset, &QPushButton::clicked, this, &CTabTelephoneEntry::OnReset);
    connect(m_btnInitialize, &QPushButton::clicked, this, &CTabTelephoneEntry::OnInitializeDirectory);
    // textEdited reports typing by the user, not text set by the program, so putting a size back
    // into the field with setText does not count as an edit.
    connect(m_wndDirectorySize, &QLineEdit::textEdited, this, &CTabTelephoneEntry::OnChangeDirectorySize);
}

// Rebuilds the list from the document, dropping texts edited in the list but not yet saved. A
// message that cannot be read gets no row, so row and message number may differ.
void CTabTelephoneEntry::FillMessages() {
    m_pMessages->DeleteAllItems();
    if (!m_pDoc)
        return;
    for (int n = 0; n < MESSAGES; ++n) {
        QString text;
        if (!m_pDoc->GetSetDisplayMessage(&text, n, true))
            continue;
        const int row = m_pMessages->InsertItem(m_pMessages->GetItemCount(), QString::asprintf("%d", n));
        // The row carries its message number plus one, and readers must subtract it again: message
        // 6 carries 7. Use this value, not the row index, to find a message.
        m_pMessages->SetItemData(row, n + 1);
        m_pMessages->SetItemText(row, 1, text);
    }
}

// Remembers the last size that could be read from the field. Input that fails is reported, then
// replaced by that size and selected, so the next key overwrites it.
void CTabTelephoneEntry::OnChangeDirectorySize() {
    int value = 0;
    if (m_wndDirectorySize->GetValue(&value)) {
        m_nRequestedSize = value;
        return;
    }
    AfxMessageBox(m_wndDirectorySize->Fault(), MB_ICONEXCLAMATION);
    m_wndDirectorySize->SetValue(m_nRequestedSize);
    m_wndDirectorySize->setFocus();
    m_wndDirectorySize->selectAll();
}

// Messages are edited in pairs, an even number on top and the next odd one below. The new texts go
// into the list alone; the document gets them on Save.
void CTabTelephoneEntry::OnDblclkMessageList() {
    if (!AfxCanOperatorDo(5))
        return;
    const int row = m_pMessages->GetNextSelectedItem();
    if (row < 0)
        return;
    const int n = int(m_pMessages->GetItemData(row)) - 1;
    // Double-clicking message 7 gives top 6, and so does message 6. The two rows are then looked
    // up by their item data, 7 and 8.
    const int top = n % 2 == 0 ? n : n - 1;
    const int topRow = m_pMessages->FindItemByData(top + 1);
    const int bottomRow = m_pMessages->FindItemByData(top + 2);
    // The dialog needs both halves, so if either message has no row nothing opens.
    if (topRow < 0 || bottomRow < 0)
        return;
    CDlgEditDisplayMessage dialog(this);
    dialog.m_nTopNumber = top;
    dialog.m_nBottomNumber = top + 1;
    dialog.m_strTop = m_pMessages->GetItemText(topRow, 1);
    dialog.m_strBottom = m_pMessages->GetItemText(bottomRow, 1);
    const QString givenTop = dialog.m_strTop;
    const QString givenBottom = dialog.m_strBottom;
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    // Accepting the dialog without altering a text leaves the changed flag as it was.
    if (dialog.m_strTop == givenTop && dialog.m_strBottom == givenBottom)
        return;
    m_pMessages->SetItemText(topRow, 1, dialog.m_strTop);
    m_pMessages->SetItemText(bottomRow, 1, dialog.m_strBottom);
    if (m_pParentForm)
        m_pParentForm->m_bTelephoneEntryChanged = 1;
}

// Writes the default texts straight into the document after the user agrees, so a later Cancel of
// the form does not bring the old ones back.
void CTabTelephoneEntry::OnReset() {
    if (!AfxCanOperatorDo(5) || !m_pDoc)
        return;
    if (AfxMessageBox(
            QStringLiteral("This sets all telephone entry display messages to the factory default."),
            MB_OKCANCEL) != IDOK)
        return;
    // A message that fails to store is reported and the loop goes on with the rest. The defaults
    // table must have an entry for each of the MESSAGES numbers.
    for (int n = 0; n < MESSAGES; ++n) {
        QString text = QString::fromLatin1(g_astrDefaultDisplayMessages[n]);
        if (!m_pDoc->GetSetDisplayMessage(&text, n, false))
            AfxMessageBox(QStringLiteral("Error in saving display message."));
    }
    // Reading back from the document shows what it now returns, and also replaces pair edits that
    // were still waiting in the list.
    FillMessages();
    if (m_pParentForm)
        m_pParentForm->m_bTelephoneEntryChanged = 1;
    // The table now differs from what the controllers hold, whether or not the form is applied.
    m_pDoc->SetDataToProgram(true);
}

// Resizes the directory table in whole pages. The request is checked against free memory and
// confirmed before the document is touched; each refusal puts the current size back into the
// field.
void CTabTelephoneEntry::OnInitializeDirectory() {
    if (!AfxCanOperatorDo(5) || !m_pDoc)
        return;
    const int perPage = TK_DIRECTORY_ENTRIES_PER_PAGE;
    const int free = m_pDoc->GetFreePages();
    int requested = m_nRequestedSize;
    m_wndDirectorySize->GetValue(&requested);
    // With no free page a smaller directory is still allowed, since shrinking needs no memory;
    // asking for the current size or more ends here.
    if (free == 0 && requested >= m_nCurrentSize) {
        AfxMessageBox(QStringLiteral("Network is out of memory."));
        m_wndDirectorySize->SetValue(m_nCurrentSize);
        return;
    }
    {
        const CBusyCursor busy;
        // Rounds up to full pages: if a page held 10 entries, 25 would become (25 + 9) / 10 * 10 =
        // 30, while 30 would stay 30. A negative request becomes 0.
        requested = std::max(0, (requested + perPage - 1) / perPage * perPage);
    }
    // The limit is the present size plus what the free pages can hold. With 30 entries, 2 free
    // pages and 10 entries a page it is 50, so a request for 51, rounded to 60, is refused.
    if (m_nCurrentSize + perPage * free < requested) {
        AfxMessageBox(
            QString::asprintf("Only enough memory for %d entries.", m_nCurrentSize + perPage * free));
        m_wndDirectorySize->SetValue(m_nCurrentSize);
        return;
    }
    // Cancel is the default button, so pressing Enter by habit does not cut entries off the
    // directory.
    if (AfxMessageBox(
            QStringLiteral("Warning. \nThis will force the length of the telephone entry directory to the "
                           "specified max directory entries.\nIf the specified max directory entries is "
                           "less than the current directory length, then entries from the end of the "
                           "directory will be deleted."),
            MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) {
        m_wndDirectorySize->SetValue(m_nCurrentSize);
        return;
    }
    const CBusyCursor busy;
    // The size the document answers is taken over, not the one requested, so the field and later
    // limit checks follow the actual result.
    m_nCurrentSize = m_pDoc->SetDirectorySize(requested);
    m_nRequestedSize = m_nCurrentSize;
    m_wndDirectorySize->SetValue(m_nCurrentSize);
}

// Writes the listed messages and then the settings. The directory size is left out, because
// Initialize has already applied it.
void CTabTelephoneEntry::SaveTelephoneEntry() {
    if (!m_pDoc || !AfxCanOperatorDo(5))
        return;
    for (int row = 0; row < m_pMessages->GetItemCount(); ++row) {
        QString text = m_pMessages->GetItemText(row, 1);
        // The number comes from the item data, so a message missing from the list is not
        // overwritten and those after it keep their own numbers. A failure is reported and the
        // remaining rows are still written.
        if (!m_pDoc->GetSetDisplayMessage(&text, int(m_pMessages->GetItemData(row)) - 1, false))
            AfxMessageBox(QStringLiteral("Error in saving display message."));
    }
    // A list left without a choice keeps the stored value.
    m_nPbx = m_cboPbx->currentIndex() >= 0 ? m_cboPbx->currentIndex() : m_nPbx;
    m_nTalkTime = m_wndTalkTime->value();
    m_nPostalKey = m_cboPostalKey->currentIndex() >= 0 ? m_cboPostalKey->currentIndex() : m_nPostalKey;
    m_nBrightness = m_cboBrightness->currentIndex() >= 0 ? m_cboBrightness->currentIndex() : m_nBrightness;
    m_nCodeLength = m_cboCodeLength->currentIndex() >= 0 ? m_cboCodeLength->currentIndex() : m_nCodeLength;
    m_nBegin = m_cboBegin->currentIndex() >= 0 ? m_cboBegin->currentIndex() : m_nBegin;
    m_pDoc->GetSetPbxDigit(&m_nPbx, false);
    m_pDoc->GetSetTalkTime(&m_nTalkTime, false);
    m_pDoc->GetSetPostalKeyDoor(&m_nPostalKey, false);
    m_pDoc->GetSetDisplayBrightness(&m_nBrightness, false);
    m_pDoc->GetSetDirectoryCodeLength(&m_nCodeLength, false);
    m_pDoc->GetSetDirectoryBegin(&m_nBegin, false);
    // Password echo mode changes the display alone; text() returns the characters as typed.
    m_strPassword = m_wndPassword->text();
    m_pDoc->GetSetPriorityPassword(&m_strPassword, false);
}
