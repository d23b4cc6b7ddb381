// Moving a cardholder into another set: the sets sorted without regard to case, and the chosen one
// written into the cardholder's row. The cardholder tree opens it on a drag.

#include "views/DlgMoveCardholder.h"

#include "application/ProgramHelpers.h"
#include "database/GlobalRecordsets.h"
#include "platform/Codec1252.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// Lets the operator pick a set for one cardholder and writes that set's ID into the cardholder's
// row. The caller fills the public members after construction, and the first show event copies
// them into the controls and loads the sets. OnOK then looks up both rows again before it writes.
// Loading and writing go through the global recordsets, so both move the current row of objects
// that other code can share.
CDlgMoveCardholder::CDlgMoveCardholder(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgMoveCardholder"));
    setWindowTitle(QStringLiteral("Move cardholder..."));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Cardholder:"), this), 0, 0);
    m_wndName = new QLabel(QStringLiteral("Cardholder name goes here...."), this);
    m_wndName->setObjectName(QStringLiteral("id1569"));
    grid->addWidget(m_wndName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cardholder set:"), this), 1, 0);
    m_cboSets = new QComboBox(this);
    m_cboSets->setObjectName(QStringLiteral("id1568"));
    m_cboSets->setMinimumWidth(200);
    grid->addWidget(m_cboSets, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("id2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, &CDlgMoveCardholder::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A dialog can get several show events. Filling again would clear the list and lose the choice
// already made.
void CDlgMoveCardholder::showEvent(QShowEvent* event) {
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgMoveCardholder::OnInitDialog() {
    m_bInitialised = true;
    m_wndName->setText(m_strCardholderName);
    m_cboSets->clear();
    try {
        CSetUserGroups2& sets = g_setUserGroups2;
        // BOF and EOF together mean an empty recordset, which has no first row to move to.
        if (!(sets.IsBOF() && sets.IsEOF())) {
            for (sets.MoveFirst(); !sets.IsEOF(); sets.MoveNext()) {
                // The list is sorted without regard to case.
                int at = 0;
                // Steps past names that sort before or equal to the new one, so equal names keep
                // the order they were read in. With "alpha" and "Gamma" listed, "Beta" stops at 1.
                while (at < m_cboSets->count() &&
                       CompareFolded1252(m_cboSets->itemText(at), sets.m_UserGroupeName) <= 0)
                    ++at;
                // The ID travels with the item, because a position in the sorted list says nothing
                // about the row.
                m_cboSets->insertItem(at, sets.m_UserGroupeName, sets.m_UserGroupeID);
            }
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    // A combo box selects its first item by itself once it is filled; this takes that away, so the
    // operator has to choose.
    m_cboSets->setCurrentIndex(-1);
}

void CDlgMoveCardholder::OnOK() {
    if (!m_bInitialised)
        OnInitDialog();
    try {
        const int index = m_cboSets->currentIndex();
        const int setID = index >= 0 ? m_cboSets->itemData(index).toInt() : -1;
        CSetUserGroups2& sets = g_setUserGroups2;
        CSetUsers2& users = g_setUsers2;
        // The order matters: the right is checked before any search, and the set is looked up
        // first so that its row is current when its ID is copied below. With nothing chosen, setID
        // is -1.
        if (AfxCanOperatorDo(0) && sets.FindFirst(Crit("UserGroupeID") == setID) &&
            users.FindFirst(Crit("UserID") == m_nUserID)) {
            users.Edit();
            users.m_UserGroupeID = sets.m_UserGroupeID;
            users.Update();
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    accept();
}
