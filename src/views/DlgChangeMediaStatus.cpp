// "Change Media Status": assigned, suspended and lost for one medium. The dialog writes no row; it
// can take a medium from its cardholder, never give it one.

#include "views/DlgChangeMediaStatus.h"

#include "views/DoModal.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

CDlgChangeMediaStatus::CDlgChangeMediaStatus(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgChangeMediaStatus"));
    setWindowTitle(QStringLiteral("Change Media Status"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Status"), this);
    auto* boxes = new QVBoxLayout(group);
    m_pAssigned = new QCheckBox(QStringLiteral("&Assigned to Cardholder"), group);
    m_pAssigned->setObjectName(QStringLiteral("id2505"));
    m_pSuspended = new QCheckBox(QStringLiteral("&Suspended"), group);
    m_pSuspended->setObjectName(QStringLiteral("id1506"));
    m_pLost = new QCheckBox(QStringLiteral("&Lost"), group);
    m_pLost->setObjectName(QStringLiteral("id2500"));
    boxes->addWidget(m_pAssigned);
    boxes->addWidget(m_pSuspended);
    boxes->addWidget(m_pLost);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("id1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("id2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgChangeMediaStatus::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgChangeMediaStatus::reject);
    layout->addWidget(buttons);
}

int CDlgChangeMediaStatus::DoModal() {
    OnInitDialog();
    return ::DoModal(*this);
}

void CDlgChangeMediaStatus::OnInitDialog() {
    // A cardholder can be taken away here, never given.
    m_pAssigned->setChecked(m_nUserID != 0);
    m_pAssigned->setEnabled(m_nUserID != 0);
    m_pSuspended->setChecked(m_bSuspended);
    m_pLost->setChecked(m_bLost);
    m_pLost->setVisible(m_bShowLost);
}

void CDlgChangeMediaStatus::accept() {
    m_bSuspended = m_pSuspended->isChecked();
    // A hidden Lost box still holds the state it was given.
    m_bLost = m_pLost->isChecked();
    if (!m_pAssigned->isChecked())
        m_nUserID = 0;
    QDialog::accept();
}
