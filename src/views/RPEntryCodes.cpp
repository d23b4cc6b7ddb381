// The entry codes view: the live keypad codes with their cardholder, group and status. Every change
// goes through the entry-code store and needs right 0.

#include "views/RPEntryCodes.h"

#include "application/CVDoc.h"
#include "application/EntryCodes.h"
#include "application/MediaBlocks.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "database/DatabaseException.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"
#include "views/DlgChangeMediaStatus.h"
#include "views/DlgEntryCode.h"
#include "views/ListCtrlEx.h"
#include "views/RPMediaBlocks.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

// The number becomes the object name, for example "id1625", by which the button can be found among
// the form's children.
QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QStringLiteral("id%1").arg(id));
    return button;
}

} // namespace

CRPEntryCodes::CRPEntryCodes(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Entry Codes"), this);
    auto* row = new QHBoxLayout(group);
    m_pList = new CListCtrlEx(group);
    m_pList->setObjectName(QStringLiteral("id1502"));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(m_pList, 1);
    auto* buttons = new QVBoxLayout;
    m_pAdd = Button("&Add Entry Code", 1625, group);
    m_pEdit = Button("&Edit Entry Code", 1505, group);
    m_pDelete = Button("&Delete Entry Code", 1627, group);
    buttons->addWidget(m_pAdd);
    buttons->addWidget(m_pEdit);
    buttons->addWidget(m_pDelete);
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addWidget(group);

    connect(m_pAdd, &QPushButton::clicked, this, &CRPEntryCodes::OnAddEntryCode);
    connect(m_pEdit, &QPushButton::clicked, this, &CRPEntryCodes::OnEditEntryCode);
    connect(m_pDelete, &QPushButton::clicked, this, &CRPEntryCodes::OnDeleteEntryCode);

    // Comes last because it fills the list and hides buttons, which must exist by then.
    OnInitialUpdate();
}

void CRPEntryCodes::OnInitialUpdate() {
    // Bitmap 287, the status images the media views share.
    m_imageList = CRPMediaBlocks::StatusImages();
    m_pList->SetImageList(m_imageList);
    m_pList->InsertColumn(0, QStringLiteral("Entry Code"), CListCtrlEx::LVCFMT_CENTER, 75);
    m_pList->InsertColumn(1, QStringLiteral("Cardholder"), CListCtrlEx::LVCFMT_LEFT, 175);
    m_pList->InsertColumn(2, QStringLiteral("Validation Group"), CListCtrlEx::LVCFMT_LEFT, 130);
    m_pList->InsertColumn(3, QStringLiteral("Status"), CListCtrlEx::LVCFMT_LEFT, 177);
    // The width was chosen for a smaller font: an eight-digit code behind its image is never cut.
    const int codeWidth = m_pList->fontMetrics().horizontalAdvance(QStringLiteral("88888888")) + 2 * 16;
    // The larger width wins: if eight digits measure 56 pixels, 56 + 32 = 88 replaces the 75 set
    // above.
    m_pList->SetColumnWidth(0, std::max(m_pList->GetColumnWidth(0), codeWidth));
    FillList();
    // Hiding the buttons is for the operator's eye; the three handlers are public and check the
    // right again themselves.
    const bool mayEdit = AfxCanOperatorDo(0);
    for (QPushButton* button : {m_pAdd, m_pEdit, m_pDelete})
        button->setVisible(mayEdit);
}

// The list is emptied and read afresh, so the selection is lost. If ReadLiveCodes throws, the list
// stays empty after the error is reported.
void CRPEntryCodes::FillList() {
    CBusyCursor wait;
    m_pList->DeleteAllItems();
    try {
        const std::vector<CEntryCodeRow> rows = CEntryCodes(GetActiveDoc()).ReadLiveCodes();
        // Keeps the group names found during this fill, so a group shared by many codes is looked
        // up once.
        std::map<int, QString> groupNames;
        for (const CEntryCodeRow& code : rows) {
            const int item =
                m_pList->InsertItem(m_pList->GetItemCount(), code.strCode,
                                    code.bSuspended ? MEDIA_IMAGE_SUSPENDED : MEDIA_IMAGE_ENABLED);
            // The code's key travels with the row, and SelectedCode hands it to the edit and
            // delete handlers.
            m_pList->SetItemData(item, code.nID);
            QString group = QStringLiteral("-");
            // A code with a cardholder shows the name and "-" for the group; one without shows "-"
            // for the name and its own validation group.
            if (code.bHolderFound) {
                m_pList->SetItemText(item, 1, code.strFirstName + u' ' + code.strLastName);
            } else {
                m_pList->SetItemText(item, 1, QStringLiteral("-"));
                auto name = groupNames.find(code.ucGroup);
                if (name == groupNames.end())
                    name = groupNames.emplace(code.ucGroup, g_setValidationGroup.GetGroupName(code.ucGroup))
                               .first;
                group = name->second;
            }
            m_pList->SetItemText(item, 2, group);
            m_pList->SetItemText(item, 3,
                                 code.bSuspended ? QStringLiteral("Suspended") : QStringLiteral("Enabled"));
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

void CRPEntryCodes::OnAddEntryCode() {
    if (!AfxCanOperatorDo(0))
        return;
    CDlgEntryCode dialog(this);
    if (dialog.DoModal() == QDialog::Accepted)
        FillList();
}

// 0 stands for "nothing selected", so the callers give up on it without a message of their own.
qint32 CRPEntryCodes::SelectedCode(const QString& noneText) const {
    const int row = m_pList->GetNextSelectedItem();
    if (row < 0) {
        AfxMessageBox(noneText);
        return 0;
    }
    return qint32(m_pList->GetItemData(row));
}

void CRPEntryCodes::OnDeleteEntryCode() {
    if (!AfxCanOperatorDo(0))
        return;
    CBusyCursor wait;
    const qint32 id = SelectedCode(QStringLiteral("Please select the entry code to delete."));
    if (id == 0)
        return;
    try {
        // A false result ends the handler with the data unmarked and the list as it was. After an
        // exception the error is reported and the list is still read again, so that it shows what
        // is stored.
        if (!CEntryCodes(GetActiveDoc()).Delete(id))
            return;
        MarkDataChanged();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    FillList();
}

void CRPEntryCodes::OnEditEntryCode() {
    if (!AfxCanOperatorDo(0))
        return;
    CBusyCursor wait;
    const qint32 id = SelectedCode(QStringLiteral("Please select the entry code to edit."));
    if (id == 0)
        return;
    try {
        CEntryCodes codes(GetActiveDoc());
        // The code is read again by its key, because the row on the screen may be out of date. If
        // it is no longer live, nothing is opened.
        const std::optional<CEntryCodeRow> code = codes.ReadLive(id);
        if (!code)
            return;
        // The user number decides what can be edited: a code that belongs to a user gets the
        // status dialog, one with 0 gets the dialog for the code itself and its group.
        if (code->nUserID != 0) {
            CDlgChangeMediaStatus dialog(this);
            dialog.m_bShowLost = false;
            dialog.m_bSuspended = code->bSuspended;
            dialog.m_nUserID = code->nUserID;
            if (dialog.DoModal() != QDialog::Accepted)
                return;
            // Accepting the dialog without a change writes nothing and does not mark the data as
            // changed.
            if (dialog.m_bSuspended == code->bSuspended && dialog.m_nUserID == code->nUserID)
                return;
            MarkDataChanged();
            codes.WriteStatus(id, dialog.m_bSuspended, dialog.m_nUserID);
        } else {
            // The key is passed along with the present values; OnAddEntryCode sets none of the
            // three.
            CDlgEntryCode dialog(this);
            dialog.m_strCode = code->strCode;
            dialog.m_nGroup = code->ucGroup;
            dialog.m_nEntryCodeID = id;
            if (dialog.DoModal() != QDialog::Accepted)
                return;
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    FillList();
}
