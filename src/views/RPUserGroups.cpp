// The set editor: a set's name and notes, saved when another set is selected or the form closes.
// Sets never mark the installation as having data to program.

#include "views/RPUserGroups.h"

#include "application/ProgramHelpers.h"
#include "communication/UserMessages.h"
#include "database/GlobalRecordsets.h"
#include "views/FrameHelpers.h"
#include "views/MenuUsers.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

// Edits the name and notes of one set and writes them back without a save button. A select message
// leads to OnSelectSet, which stores the shown set before loading the next one, and closing the
// form stores it too. UpdateData carries the text between the controls and the two string members,
// while m_nUserGroupeID names the row they belong to, so the id must change after the save and not
// before it. Without right 0 the edits are disabled and SaveShownSet writes nothing.
CRPUserGroups::CRPUserGroups(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Cardholder set"), this);
    group->setObjectName(QStringLiteral("id1535"));
    auto* form = new QFormLayout(group);
    m_editName = new QLineEdit(group);
    m_editName->setObjectName(QStringLiteral("id1114"));
    m_editName->setMaxLength(kNameLimit);
    m_editNotes = new QPlainTextEdit(group);
    m_editNotes->setObjectName(QStringLiteral("id1562"));
    m_editNotes->setTabChangesFocus(true);
    form->addRow(QStringLiteral("Name:"), m_editName);
    form->addRow(QStringLiteral("Notes:"), m_editNotes);
    group->setMaximumWidth(480);
    layout->addWidget(group);
    layout->addStretch(1);

    const bool mayWork = AfxCanOperatorDo(0);
    m_editName->setEnabled(mayWork);
    m_editNotes->setEnabled(mayWork);

    connect(m_editName, &QLineEdit::textEdited, this, &CRPUserGroups::OnNameEdited);
    // The notes hold at most 255 characters: what goes beyond is not taken.
    connect(m_editNotes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editNotes->toPlainText();
        // The setPlainText below fires textChanged again; that nested call ends here, since the
        // cut text fits the limit.
        if (text.size() <= kNotesLimit)
            return;
        QTextCursor cursor = m_editNotes->textCursor();
        // setPlainText resets the cursor, so its place is put back, capped at the new end:
        // position 280 in a 300-character paste becomes 255.
        const int position = cursor.position();
        m_editNotes->setPlainText(text.left(kNotesLimit));
        cursor = m_editNotes->textCursor();
        cursor.setPosition(qMin(position, kNotesLimit));
        m_editNotes->setTextCursor(cursor);
    });
}

void CRPUserGroups::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strName = m_editName->text();
        m_strDescription = m_editNotes->toPlainText();
    } else {
        m_editName->setText(m_strName);
        m_editNotes->setPlainText(m_strDescription);
    }
}

LRESULT CRPUserGroups::OnMessage(unsigned int message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SELECT_CARDHOLDER_SET:
        OnSelectSet(int(wParam));
        return 1;
    case WM_FOCUS_FIRST_FIELD:
        m_editName->setFocus();
        m_editName->selectAll();
        return 1;
    default:
        return 0;
    }
}

void CRPUserGroups::SaveShownSet() {
    if (m_nUserGroupeID == 0)
        return;
    CSetUserGroups2& sets = g_setUserGroups2;
    // The comparison and the Edit below work on the row this search makes current in the shared
    // recordset.
    if (!sets.FindFirst(Crit("UserGroupeID") == m_nUserGroupeID))
        return;
    UpdateData(true);
    // Only an operator who may work with cardholders changes a set, and an unchanged row is left alone.
    if (!AfxCanOperatorDo(0) ||
        (sets.m_UserGroupeName == m_strName && sets.m_Description == m_strDescription))
        return;
    sets.Edit();
    sets.m_Description = m_strDescription;
    sets.m_UserGroupeName = m_strName;
    sets.Update();
}

void CRPUserGroups::OnSelectSet(int userGroupeID) {
    // Selecting the shown set again must not reload it, or text still being typed would be
    // replaced by the stored row.
    if (userGroupeID == m_nUserGroupeID)
        return;
    try {
        // If the save throws, the id is not moved on and the form stays with the old set.
        SaveShownSet();
        m_nUserGroupeID = userGroupeID;
        CSetUserGroups2& sets = g_setUserGroups2;
        if (sets.FindFirst(Crit("UserGroupeID") == userGroupeID)) {
            m_strDescription = sets.m_Description;
            m_strName = sets.m_UserGroupeName;
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    UpdateData(false);
}

// textEdited fires for typing but not for setText, so loading a set leaves the menu alone. The
// menu item follows each keystroke, while the row waits for SaveShownSet.
void CRPUserGroups::OnNameEdited() {
    UpdateData(true);
    if (auto* menu = qobject_cast<CMenuUsers*>(GetPaneWnd(0, 0)))
        menu->SetSelectedItemText(m_nUserGroupeID, m_strName);
}

void CRPUserGroups::closeEvent(QCloseEvent* event) {
    try {
        SaveShownSet();
    } catch (const CDatabaseException& e) {
        // A failed save is reported but does not keep the form open.
        e.ReportError();
        UpdateData(false);
    }
    QWidget::closeEvent(event);
}
