// "Entry Code...": a new entry code, or new text for a code without a cardholder. OK stores the
// code through the entry-code store and stays open when no page is free.

#include "views/DlgEntryCode.h"

#include "application/CVDoc.h"
#include "application/EntryCodes.h"
#include "application/ProgramHelpers.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"
#include "views/DoModal.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Takes an entry code from a digits-only box and passes it to CEntryCodes for the current
// document. DoModal first loads the controls from the members through OnInitDialog and then runs
// the modal loop, so the caller must set m_strCode and m_nEntryCodeID beforehand. OnOK reads the
// controls back, and the ID decides between renaming an existing code and giving out a new one.
CDlgEntryCode::CDlgEntryCode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgEntryCode"));
    setWindowTitle(QStringLiteral("Entry Code..."));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pCode = new QLineEdit(this);
    m_pCode->setObjectName(QStringLiteral("id1505"));
    m_pCode->setMaxLength(ENTRY_CODE_MAX_LENGTH);
    m_pCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pCode));
    m_pGroup = new QComboBox(this);
    m_pGroup->setObjectName(QStringLiteral("id1564"));
    m_pGroup->setMinimumContentsLength(20);
    auto* codeLabel = new QLabel(QStringLiteral("&Entry Code:"), this);
    codeLabel->setBuddy(m_pCode);
    auto* groupLabel = new QLabel(QStringLiteral("&Validation Group:"), this);
    groupLabel->setBuddy(m_pGroup);
    form->addRow(codeLabel, m_pCode);
    form->addRow(groupLabel, m_pGroup);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("id1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("id2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgEntryCode::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgEntryCode::reject);
    layout->addWidget(buttons);
}

int CDlgEntryCode::DoModal() {
    OnInitDialog();
    // The leading :: is needed, as the member of the same name hides the global function.
    return ::DoModal(*this);
}

// The list is emptied before it is filled, so a second run does not double the groups. The box is
// then locked on the first group.
void CDlgEntryCode::OnInitDialog() {
    m_nGroup = 0;
    m_pGroup->clear();
    g_setValidationGroup.FillGroupCombo(m_pGroup);
    m_pGroup->setCurrentIndex(m_nGroup);
    m_pGroup->setEnabled(false);
    m_pCode->setText(m_strCode);
    // OnOK overwrites m_strCode, so the text as opened is kept separately.
    m_strOpenedCode = m_strCode;
}

void CDlgEntryCode::OnOK() {
    ResetProgramTarget();
    m_strCode = m_pCode->text();
    // An empty list has the current index -1, which the cast to quint8 below would turn into 255;
    // it is taken as group 0.
    m_nGroup = qMax(0, m_pGroup->currentIndex());
    if (m_strCode.isEmpty()) {
        AfxMessageBox(QStringLiteral("Please specify an entry code."));
        QDialog::accept();
        return;
    }
    try {
        CEntryCodes codes(GetActiveDoc());
        // An edited code takes the new text in its own row; a new one is given out.
        const CEntryCodes::EResult result = m_nEntryCodeID != 0
                                                ? codes.Rename(m_nEntryCodeID, m_strCode, quint8(m_nGroup))
                                                : codes.Give(m_strCode, false, 0, quint8(m_nGroup));
        // An empty refusal text means there is nothing to tell the user.
        if (const QString refusal = CEntryCodes::RefusalText(result); !refusal.isEmpty())
            AfxMessageBox(refusal);
        // Without a free page the dialog stays open.
        if (result == CEntryCodes::EResult::NoMemory)
            return;
        // The data is marked as changed only when the store reports a write, so a refused code
        // leaves the mark alone.
        if (CEntryCodes::Wrote(result))
            MarkDataChanged();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    // Refusals other than NoMemory and database errors arrive here too, so an accepted dialog does
    // not prove that a code was stored.
    QDialog::accept();
}
