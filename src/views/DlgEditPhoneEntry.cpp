// Adding or editing a directory entry: code, tenant, telephone number and extended talk time. The
// code is checked against the directory's rules; subsets are only shown here.

#include "views/DlgEditPhoneEntry.h"

#include "application/CVDoc.h"
#include "application/DirectoryCodes.h"
#include "application/ProgramHelpers.h"
#include "database/DatabaseException.h"
#include "platform/MessageBox.h"
#include "views/TabUserMedia.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// Collects one directory entry in the members the caller set and checks its code before accepting.
// OnInitDialog prepares the code and the shown subsets according to the mode, and UpdateData
// carries values between members and boxes in either direction. While the user types,
// OnChangeDirectoryCode holds the code to the document's code length, and OnOK repeats the length
// check and adds the rules for zero and used codes. Nothing is written to the directory here: the
// caller acts on the members, and on m_bDelete, after the dialog has been accepted.
constexpr int kSubsetIds[4] = {1689, 1690, 1691, 1692};

QString Id(int id) {
    return QStringLiteral("id%1").arg(id);
}

// The label's mnemonic moves the focus into its edit.
void AddLabel(QGridLayout* grid, const QString& text, QLineEdit* edit, int row, int column) {
    // The grid must already be installed on a widget, as the label takes its parent from there.
    auto* label = new QLabel(text, grid->parentWidget());
    label->setBuddy(edit);
    grid->addWidget(label, row, column);
}

// The pattern also accepts an empty text, so a box can be cleared; whether the code is long enough
// is left to OnOK. The validator belongs to the given parent and goes with it.
QValidator* DigitsOnly(QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

} // namespace

CDlgEditPhoneEntry::CDlgEditPhoneEntry(int mode, QWidget* parent) : QDialog(parent), m_nMode(mode) {
    setObjectName(QStringLiteral("CDlgEditPhoneEntry"));
    auto* grid = new QGridLayout(this);
    m_wndCode = new QLineEdit(this);
    m_wndCode->setObjectName(Id(1109));
    // Four is the upper limit for the box. A shorter code length from the document is enforced in
    // OnChangeDirectoryCode.
    m_wndCode->setMaxLength(4);
    m_wndCode->setValidator(DigitsOnly(m_wndCode));
    grid->addWidget(m_wndCode, 0, 1);
    AddLabel(grid, QStringLiteral("&Directory Code:"), m_wndCode, 0, 0);
    m_wndTenant = new QLineEdit(this);
    m_wndTenant->setObjectName(Id(1110));
    m_wndTenant->setMaxLength(24);
    grid->addWidget(m_wndTenant, 1, 1);
    AddLabel(grid, QStringLiteral("&Tenant Name:"), m_wndTenant, 1, 0);
    m_wndPhone = new QLineEdit(this);
    m_wndPhone->setObjectName(Id(1111));
    m_wndPhone->setMaxLength(12);
    m_wndPhone->setValidator(DigitsOnly(m_wndPhone));
    grid->addWidget(m_wndPhone, 2, 1);
    AddLabel(grid, QStringLiteral("Telephone &Number:"), m_wndPhone, 2, 0);
    m_chkExtended = new QCheckBox(QStringLiteral("&Extended Talk Time"), this);
    m_chkExtended->setObjectName(Id(1499));
    m_chkExtended->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(m_chkExtended, 3, 0, 1, 2, Qt::AlignLeft);
    auto* subsets = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_chkSubsets[size_t(i)] = new QCheckBox(QStringLiteral("Subset %1").arg(QChar(u'A' + i)), this);
        m_chkSubsets[size_t(i)]->setObjectName(Id(kSubsetIds[i]));
        // The subset boxes stay disabled in both modes, and their state is never read back.
        m_chkSubsets[size_t(i)]->setEnabled(false);
        subsets->addWidget(m_chkSubsets[size_t(i)]);
    }
    grid->addLayout(subsets, 4, 0, 1, 2);
    m_wndNote = new QLabel(
        QStringLiteral("Please use the cardholders screen if you want to assign directory subsets."), this);
    m_wndNote->setObjectName(Id(1700));
    m_wndNote->setWordWrap(true);
    grid->addWidget(m_wndNote, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    m_btnDelete = new QPushButton(QStringLiteral("De&lete"), this);
    m_btnDelete->setObjectName(Id(1604));
    buttons->addWidget(m_btnDelete);
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(Id(1));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(Id(2));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 6, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &CDlgEditPhoneEntry::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDlgEditPhoneEntry::OnDeleteEntry);
    // textEdited follows typing only, not setText, so filling the box from code does not run the
    // length check.
    connect(m_wndCode, &QLineEdit::textEdited, this, &CDlgEditPhoneEntry::OnChangeDirectoryCode);
}

void CDlgEditPhoneEntry::showEvent(QShowEvent* event) {
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

// Runs once, from showEvent or from an OnOK on a dialog not yet shown. Subset A alone is ticked
// unless an existing entry belongs to a cardholder, that is, has a user ID above 0; then its
// stored subsets are shown.
void CDlgEditPhoneEntry::OnInitDialog() {
    m_bInitialised = true;
    m_nLength = DirectoryCodes::CodeLength(GetActiveDoc());
    std::array<bool, 4> shown{true, false, false, false};
    if (m_nMode == MODE_ADD) {
        setWindowTitle(QStringLiteral("Add Directory Entry"));
        m_btnDelete->hide();
    } else {
        setWindowTitle(QStringLiteral("Edit Directory Entry"));
        // Kept before the code is reformatted, so OnOK compares with the code exactly as the
        // caller gave it.
        m_strStartCode = m_strCode;
        m_strCode = DirectoryCodes::Format(int(CTabUserMedia::LeadingNumber(m_strCode)), m_nLength);
        if (m_nUserID > 0)
            shown = m_abSubsets;
        m_wndNote->hide();
    }
    for (size_t i = 0; i < 4; ++i)
        m_chkSubsets[i]->setChecked(shown[i]);
    UpdateData(false);
    m_wndCode->setFocus();
    m_wndCode->selectAll();
}

// True reads the boxes into the members without checking anything; false fills the boxes from the
// members.
void CDlgEditPhoneEntry::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strCode = m_wndCode->text();
        m_strTenant = m_wndTenant->text();
        m_strPhone = m_wndPhone->text();
        m_bExtended = m_chkExtended->isChecked();
    } else {
        m_wndCode->setText(m_strCode);
        // Gives OnChangeDirectoryCode a text to go back to if the first edit is already too long.
        m_strPreviousCode = m_strCode;
        m_wndTenant->setText(m_strTenant);
        m_wndPhone->setText(m_strPhone);
        m_chkExtended->setChecked(m_bExtended);
    }
}

// The checks run from the cheapest to the database lookup, and each refusal leaves the dialog open
// with the typed text in its boxes.
void CDlgEditPhoneEntry::OnOK() {
    if (!m_bInitialised)
        OnInitDialog();
    const QString previous = m_strCode;
    UpdateData(true);
    m_nLength = DirectoryCodes::CodeLength(GetActiveDoc());
    // With a code length of 3, "12" is refused. UpdateData has already overwritten m_strCode by
    // now, so its former value is put back.
    if (m_strCode.size() < m_nLength) {
        m_strCode = previous;
        AfxMessageBox(QString::asprintf("Please enter a %d digit directory code.", m_nLength));
        m_wndCode->setFocus();
        return;
    }
    if (DirectoryCodes::IsAllZero(m_strCode)) {
        AfxMessageBox(QString::asprintf("Directory Entry %s is not allowed.", qPrintable(m_strCode)));
        return;
    }
    try {
        // A code equal to the one the entry was opened with skips the lookup, so that an entry is
        // not refused for its own code. For a new entry m_strStartCode is empty and the typed code
        // is looked up.
        if (m_strCode != m_strStartCode && DirectoryCodes::IsInUse(m_strCode)) {
            AfxMessageBox(
                QString::asprintf("The entered directory code %s is already in use.", qPrintable(m_strCode)));
            return;
        }
    } catch (const CDatabaseException& e) {
        // When the lookup fails it is unknown whether the code is free, so the dialog does not
        // accept it.
        e.ReportError();
        return;
    }
    // Marks an entry without a cardholder as -1. OnDeleteEntry leaves 0, so the two outcomes also
    // differ in the user ID.
    if (m_nUserID == 0)
        m_nUserID = -1;
    accept();
}

// Ends the dialog as accepted without the checks of OnOK, which an empty code would not pass. The
// caller must therefore look at m_bDelete before it takes the emptied members for an entry.
void CDlgEditPhoneEntry::OnDeleteEntry() {
    m_bDelete = true;
    m_bExtended = false;
    m_strCode.clear();
    m_strTenant.clear();
    m_strPhone.clear();
    m_nUserID = 0;
    // Comes after the members are cleared, so that the boxes are emptied with them.
    UpdateData(false);
    ResetProgramTarget();
    QDialog::accept();
}

void CDlgEditPhoneEntry::OnChangeDirectoryCode(const QString& text) {
    // With a code length of 3, typing 4 after "123" gives "1234", which is put back to "123"
    // before the message appears.
    if (text.size() > m_nLength) {
        // Only the code goes back: what was typed into the other boxes stays.
        m_wndCode->setText(m_strPreviousCode);
        AfxMessageBox(QString::asprintf("Please enter a %d digit directory code.", m_nLength));
        m_wndCode->setFocus();
        return;
    }
    // Reached only by texts within the length, so the remembered code is always one that may stay
    // in the box.
    m_strPreviousCode = text;
}
