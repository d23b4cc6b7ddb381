// A cardholder's entry codes: giving one out (new, or one removed before), taking one back, and its
// Suspended status, all through the entry-code store.

#include "views/TabUserEntryCodes.h"

#include "application/CVDoc.h"
#include "application/EntryCodes.h"
#include "application/ProgramHelpers.h"
#include "database/DatabaseException.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Builds the page and runs its actions for one cardholder, leaving the reading and writing of
// codes to CEntryCodes. m_nUserID must be set before a load, which fills the list and keeps each
// code's id as item data; the selected item then supplies the id for showing, surrendering and
// suspending. Assigning and surrendering end in Reload, which rebuilds the list and emits
// hasMediaChanged, unless they return early, while the Suspended box writes without a reload.
// Operators who fail AfxCanOperatorDo(0) still see the list, and the writing handlers repeat that
// test.
CTabUserEntryCodes::CTabUserEntryCodes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CTabUserEntryCodes"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QGroupBox(QStringLiteral("Entry Codes"), this);
    frame->setObjectName(QStringLiteral("id1532"));
    outer->addWidget(frame);
    auto* grid = new QGridLayout(frame);

    m_grpAssign = new QGroupBox(QStringLiteral("Assign code"), frame);
    m_grpAssign->setObjectName(QStringLiteral("id1678"));
    auto* assignLayout = new QVBoxLayout(m_grpAssign);
    m_wndCode = new QLineEdit(m_grpAssign);
    m_wndCode->setObjectName(QStringLiteral("id1123"));
    m_wndCode->setMaxLength(ENTRY_CODE_MAX_LENGTH);
    // The pattern also matches an empty text, so the edit can be cleared; OnAdd refuses the empty
    // code.
    m_wndCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_wndCode));
    m_btnAssign = new QPushButton(QStringLiteral("&Assign"), m_grpAssign);
    m_btnAssign->setObjectName(QStringLiteral("id1496"));
    assignLayout->addWidget(m_wndCode);
    assignLayout->addWidget(m_btnAssign);

    m_grpSurrender = new QGroupBox(QStringLiteral("Surrender code"), frame);
    m_grpSurrender->setObjectName(QStringLiteral("id1679"));
    auto* surrenderLayout = new QVBoxLayout(m_grpSurrender);
    m_btnSurrender = new QPushButton(QStringLiteral("&Surrender"), m_grpSurrender);
    m_btnSurrender->setObjectName(QStringLiteral("id1497"));
    surrenderLayout->addWidget(m_btnSurrender);

    auto* label = new QLabel(QStringLiteral("Entry Codes assigned to this cardholder:"), frame);
    m_wndList = new QListWidget(frame);
    m_wndList->setObjectName(QStringLiteral("id1504"));
    m_chkSuspended = new QCheckBox(QStringLiteral("Suspended"), frame);
    m_chkSuspended->setObjectName(QStringLiteral("id1506"));

    grid->addWidget(m_grpAssign, 0, 0);
    grid->addWidget(m_grpSurrender, 1, 0);
    grid->addWidget(label, 0, 1, 1, 2, Qt::AlignBottom);
    grid->addWidget(m_wndList, 1, 1, 2, 1);
    grid->addWidget(m_chkSuspended, 1, 2, Qt::AlignTop);
    grid->setRowStretch(2, 1);

    const bool mayWork = AfxCanOperatorDo(0);
    m_chkSuspended->setEnabled(mayWork);
    for (QWidget* w : {static_cast<QWidget*>(m_btnAssign), static_cast<QWidget*>(m_btnSurrender),
                       static_cast<QWidget*>(m_grpAssign), static_cast<QWidget*>(m_grpSurrender),
                       static_cast<QWidget*>(m_wndCode)})
        w->setVisible(mayWork);

    connect(m_btnAssign, &QPushButton::clicked, this, &CTabUserEntryCodes::OnAdd);
    connect(m_btnSurrender, &QPushButton::clicked, this, &CTabUserEntryCodes::OnSurrender);
    connect(m_wndList, &QListWidget::currentRowChanged, this,
            &CTabUserEntryCodes::OnSelchangeListAssignedEntryCodes);
    // clicked comes only from the operator, not from setChecked, so showing a code's status on
    // selection does not write it back.
    connect(m_chkSuspended, &QCheckBox::clicked, this, &CTabUserEntryCodes::OnCheckSuspended);
}

// Clearing the list can call the selection handler with no current item, which it ignores. After a
// reported failure the result follows the rows that did get into the list.
bool CTabUserEntryCodes::LoadCardholderEntryCodes() {
    m_wndList->clear();
    m_wndCode->clear();
    try {
        for (const auto& [id, code] : CEntryCodes(GetActiveDoc()).ReadHeldCodes(m_nUserID)) {
            auto* item = new QListWidgetItem(code, m_wndList);
            item->setData(Qt::UserRole, id);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    m_bHasMedia = m_wndList->count() > 0;
    if (m_bHasMedia) {
        // The direct call below fills the fields even when row 0 was already current and no signal
        // comes.
        m_wndList->setCurrentRow(0);
        OnSelchangeListAssignedEntryCodes();
    }
    return m_bHasMedia;
}

void CTabUserEntryCodes::Reload() {
    m_bHasMedia = LoadCardholderEntryCodes();
    emit hasMediaChanged(m_bHasMedia);
}

// Reads the code anew by its id, so the box shows the stored status and not one remembered from
// the load. If the store returns no row, the fields stay as they were.
void CTabUserEntryCodes::OnSelchangeListAssignedEntryCodes() {
    const QListWidgetItem* item = m_wndList->currentItem();
    if (!item)
        return;
    try {
        if (const auto row = CEntryCodes(GetActiveDoc()).ReadLive(item->data(Qt::UserRole).toInt())) {
            m_chkSuspended->setChecked(row->bSuspended);
            m_wndCode->setText(row->strCode);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// The focus is set after the message box has closed, because the box takes it while open.
void CTabUserEntryCodes::Refuse(const QString& text, bool selectAll) {
    AfxMessageBox(text);
    m_wndCode->setFocus();
    if (selectAll)
        m_wndCode->selectAll();
}

void CTabUserEntryCodes::OnAdd() {
    if (!AfxCanOperatorDo(0))
        return;
    const QString code = m_wndCode->text();
    if (code.size() > ENTRY_CODE_MAX_LENGTH) {
        Refuse(QStringLiteral("Entry Code limited to six digits."), true);
        return;
    }
    if (code.isEmpty()) {
        m_wndCode->clear();
        Refuse(QStringLiteral("Please specify an entry code."), true);
        return;
    }
    try {
        // The code is given out with the status the Suspended box shows at this moment.
        const CEntryCodes::EResult result =
            CEntryCodes(GetActiveDoc()).Give(code, m_chkSuspended->isChecked(), m_nUserID, std::nullopt);
        if (!CEntryCodes::Wrote(result))
            Refuse(CEntryCodes::RefusalText(result), false);
        else
            MarkDataChanged();
        // Returning here keeps the typed code in the edit. The other refusals go on to Reload,
        // which clears the edit and then shows the first held code, if there is one.
        if (result == CEntryCodes::EResult::NoMemory)
            return;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    Reload();
}

void CTabUserEntryCodes::OnSurrender() {
    if (!AfxCanOperatorDo(0))
        return;
    // With nothing selected only the reload runs. Answering anything but Yes leaves the page
    // untouched.
    if (const QListWidgetItem* item = m_wndList->currentItem()) {
        if (AfxMessageBox(QStringLiteral("Are you sure you want to remove this?"),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        try {
            // The data counts as changed only when the store reports that it did surrender the
            // code.
            if (CEntryCodes(GetActiveDoc()).Surrender(item->data(Qt::UserRole).toInt()))
                MarkDataChanged();
        } catch (const CDatabaseException& e) {
            e.ReportError();
            return;
        }
    }
    Reload();
}

void CTabUserEntryCodes::OnCheckSuspended() {
    if (!AfxCanOperatorDo(0))
        return;
    // The selected code, not whatever the edit holds: that may be another cardholder's code.
    const QListWidgetItem* item = m_wndList->currentItem();
    if (!item)
        return;
    // No reload is needed, since the list shows only the codes and the selection should stay where
    // it is.
    try {
        if (CEntryCodes(GetActiveDoc())
                .SetSuspended(item->data(Qt::UserRole).toInt(), m_chkSuspended->isChecked()))
            MarkDataChanged();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}
