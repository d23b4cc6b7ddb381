// The Operators page. A stored password is never loaded into the edits; one typed twice alike
// replaces it. Every save checks the administrator right again.

#include "setup/TabCVOperators.h"

#include "application/CVApp.h"
#include "application/Operator.h"
#include "application/ProgramHelpers.h"
#include "database/OptionLists.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>

// Indexed by the right's number, 0 to 5, which each item of the rights list carries as its data.
// Neighbouring literals join into one text and only the commas part the entries: a lost comma
// would shift the later descriptions and leave the last one null.
const char* const g_astrPrivilegeDescriptions[6] = {
    "Work with Cardholders and Media\nCan Add, Modify and Delete Cardholders\nAdd and Delete Cardholder "
    "Sets\nAdd, Modify and Delete Any Media",
    "Report Generation\nCan Generate and print any report",
    "Backup and Restore\nCan Backup the current state of Corvane and all installations.\nCan Restore any "
    "backup",
    "Monitor and Control doors\nReal-time Monotor and Control of any door\nReal-time monitor of any network "
    "activity",
    "Configure the current Installation\nLearn and Delete consoles\nAll Local programming (Setup of "
    "consoles)\nConfigure communication to any network\nCopy and Delete installations\nCorvane setup",
    "All Global Programming\nAll options in the Global Programming screen",
};

// Tells the page when a name edit in the operator list starts, ends with a text, or is cancelled.
// The end is handled once the editor has closed, since it may remove the item.
class COperatorNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Called from createEditor before the editor exists, so the page can still prepare the item.
    std::function<void(int row)> m_onBegin;
    std::function<void(int row, const QString& text, bool committed)> m_onEnd;

    // Starts each edit from a clean state, so an edit closed without a commit cannot report the
    // text of the one before. The members are mutable because Qt declares these overrides const.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        m_bCommitted = false;
        m_strText.clear();
        m_index = index;
        if (m_onBegin)
            m_onBegin(index.row());
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        // The page names the item itself.
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // Only remembers the text and leaves the model alone. If the page then refuses the
            // name, the item still shows its old one.
            m_bCommitted = true;
            m_strText = edit->text();
        }
    }
    // Turns the closing of the editor into one call of m_onEnd, with committed telling an entered
    // name from a cancelled edit.
    void EditorClosed() const {
        // The persistent index follows its item when rows are inserted or removed during the edit,
        // and turns invalid if the item goes; then nothing is reported.
        const int row = m_index.isValid() ? m_index.row() : -1;
        // Cleared before the callback, which may delete the item or lead to another edit.
        m_index = QPersistentModelIndex();
        if (m_onEnd && row >= 0)
            m_onEnd(row, m_strText, m_bCommitted);
        m_bCommitted = false;
    }

private:
    mutable QPersistentModelIndex m_index;
    mutable bool m_bCommitted = false;
    mutable QString m_strText;
};

CTabCVOperators::CTabCVOperators(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CTabCVOperators"));
    setWindowTitle(QStringLiteral("Operators"));

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Operators:"), this));
    m_listOperators = new QListWidget(this);
    m_listOperators->setObjectName(QStringLiteral("id1673"));
    m_listOperators->setSelectionMode(QAbstractItemView::SingleSelection);
    // F2 or a click on the already selected name starts a rename; a double click is not among the
    // triggers.
    m_listOperators->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The view does not take ownership of a delegate, so the list is made its parent and the two
    // go together.
    m_nameDelegate = new COperatorNameDelegate(m_listOperators);
    m_listOperators->setItemDelegate(m_nameDelegate);
    left->addWidget(m_listOperators, 1);
    auto* buttons = new QHBoxLayout;
    m_buttonNew = new QPushButton(QStringLiteral("&New"), this);
    m_buttonNew->setObjectName(QStringLiteral("id1605"));
    m_buttonDelete = new QPushButton(QStringLiteral("&Delete"), this);
    m_buttonDelete->setObjectName(QStringLiteral("id1604"));
    buttons->addWidget(m_buttonNew);
    buttons->addWidget(m_buttonDelete);
    left->addLayout(buttons);
    layout->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    auto* passwords = new QGridLayout;
    m_editPassword = new QLineEdit(this);
    m_editPassword->setObjectName(QStringLiteral("id1113"));
    m_editConfirm = new QLineEdit(this);
    m_editConfirm->setObjectName(QStringLiteral("id1124"));
    // Both edits cut off at the same length, so a text too long for them is shortened alike in
    // each and still compares equal.
    for (QLineEdit* edit : {m_editPassword, m_editConfirm}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(25);
    }
    auto* labelPassword = new QLabel(QStringLiteral("Enter &Password:"), this);
    labelPassword->setBuddy(m_editPassword);
    auto* labelConfirm = new QLabel(QStringLiteral("&Confirm Password:"), this);
    labelConfirm->setBuddy(m_editConfirm);
    passwords->addWidget(labelPassword, 0, 0);
    passwords->addWidget(m_editPassword, 0, 1);
    passwords->addWidget(labelConfirm, 1, 0);
    passwords->addWidget(m_editConfirm, 1, 1);
    right->addLayout(passwords);
    m_checkAdministrator = new QCheckBox(QStringLiteral("&Administrator privileges"), this);
    m_checkAdministrator->setObjectName(QStringLiteral("id2500"));
    right->addWidget(m_checkAdministrator);
    m_labelRights = new QLabel(QStringLiteral("Select the privileges for this operator:"), this);
    m_labelRights->setObjectName(QStringLiteral("id1683"));
    right->addWidget(m_labelRights);
    m_listRights = new QListWidget(this);
    m_listRights->setObjectName(QStringLiteral("id1670"));
    right->addWidget(m_listRights, 1);
    m_labelDescription = new QLabel(this);
    m_labelDescription->setObjectName(QStringLiteral("id1677"));
    m_labelDescription->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_labelDescription->setWordWrap(true);
    // Room for the longest description, so the page does not jump between rights.
    m_labelDescription->setMinimumHeight(fontMetrics().lineSpacing() * 6 + 4);
    right->addWidget(m_labelDescription);
    layout->addLayout(right, 3);
    // Hidden for an administrator, they keep their room: the controls above stay where the next
    // click expects them.
    for (QWidget* widget : {static_cast<QWidget*>(m_labelRights), static_cast<QWidget*>(m_listRights),
                            static_cast<QWidget*>(m_labelDescription)}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }

    connect(m_buttonNew, &QPushButton::clicked, this, &CTabCVOperators::OnNew);
    connect(m_buttonDelete, &QPushButton::clicked, this, &CTabCVOperators::OnDelete);
    connect(m_listOperators, &QListWidget::itemSelectionChanged, this,
            &CTabCVOperators::OnOperatorSelectionChanged);
    connect(m_listRights, &QListWidget::itemSelectionChanged, this,
            &CTabCVOperators::OnRightsSelectionChanged);
    // clicked, not toggled: ShowMembers sets the box in code, and toggled would then run
    // TakeControls in the middle of filling the controls.
    connect(m_checkAdministrator, &QCheckBox::clicked, this, &CTabCVOperators::OnAdministratorClicked);
    m_nameDelegate->m_onBegin = [this](int row) { OnBeginNameEdit(m_listOperators->item(row)); };
    // Connected after the view's own handler: the editor is gone when the page hears of it.
    connect(m_nameDelegate, &QAbstractItemDelegate::closeEditor, this,
            [this] { m_nameDelegate->EditorClosed(); });
    // The row is looked up again, since the delegate knows rows and not items.
    m_nameDelegate->m_onEnd = [this](int row, const QString& text, bool committed) {
        QListWidgetItem* item = m_listOperators->item(row);
        if (!item)
            return;
        if (committed)
            OnEndNameEdit(item, text);
        else
            OnCancelNameEdit(item);
    };

    OnInitDialog();
}

// The list and its delegate are children, deleted by the base class after this destructor and this
// class's members are done. The delegate is therefore still valid here, and its callbacks, which
// capture this, must be cut now.
CTabCVOperators::~CTabCVOperators() {
    // An edit still open is closed as the list goes; the page is no longer there to hear of it.
    m_nameDelegate->disconnect(this);
    m_nameDelegate->m_onBegin = nullptr;
    m_nameDelegate->m_onEnd = nullptr;
}

void CTabCVOperators::OnInitDialog() {
    // The number stored with each item later indexes g_astrPrivilegeDescriptions, so the count of
    // rights must not exceed that table's six entries.
    for (int n = 0; n < OPERATOR_RIGHT_COUNT; ++n) {
        auto* item = new QListWidgetItem(strPrivilegeNames.Text(n), m_listRights);
        item->setData(Qt::UserRole, n);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Slots may have gaps: with accounts in slots 0 and 3, rows 0 and 1 carry 0 and 3. The account
    // is therefore found by the item's data, not by its row.
    for (int slot = 0; slot < OPERATOR_SLOT_COUNT; ++slot) {
        COperator account;
        if (!account.Load(slot))
            continue;
        auto* item = new QListWidgetItem(account.GetName(), m_listOperators);
        item->setData(Qt::UserRole, slot);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    ShowMembers();
}

void CTabCVOperators::OnOK() {
    if (m_listOperators->selectedItems().isEmpty())
        return;
    ResetProgramTarget();
    // SaveShownOperator takes the password and the administrator flag from the members, so the
    // controls are read into them first.
    TakeControls();
    SaveShownOperator(m_nShownIndex);
}

// Writes the members and the ticks of the rights list to the account in slot index. Returns false
// when the right is missing or the account cannot be loaded. Two differing passwords are no
// failure: the stored password stays, the flag and rights are still written, and the result is
// true.
bool CTabCVOperators::SaveShownOperator(int index) {
    // The page is offered to administrators only; the save checks again.
    if (!AfxCanOperatorDo(6))
        return false;
    COperator account;
    if (!account.Load(index))
        return false;
    if (m_strPassword != m_strConfirm) {
        AfxMessageBox(QStringLiteral(
            "The password is not entered correctly and will not be saved.\nPlease re-enter the password."));
    } else if (!m_strPassword.isEmpty()) {
        // Empty edits keep the stored password: it is never loaded into them.
        account.SetPassword(m_strPassword);
    }
    account.SetAdministrator(m_bAdministrator);
    // The ticks are written for an administrator too, whose list is hidden, so they are there
    // again when the flag is taken away.
    for (int row = 0; row < m_listRights->count(); ++row) {
        const QListWidgetItem* right = m_listRights->item(row);
        account.WriteRight(strPrivilegeNames.Text(right->data(Qt::UserRole).toInt()),
                           right->checkState() == Qt::Checked ? 1 : 0);
    }
    return true;
}

// Moves the page from one account to the next and saves the old one on the way. With slot 2 shown
// and slot 5 picked, the controls are read, written to 2, and 5 is loaded.
void CTabCVOperators::OnOperatorSelectionChanged() {
    const QList<QListWidgetItem*> selected = m_listOperators->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = selected.first()->data(Qt::UserRole).toInt();
    // Loading the shown account again would throw away what has been typed or ticked for it.
    if (index == m_nShownIndex)
        return;
    TakeControls();
    // At the first selection there is no account to save. After a failed save the page stays with
    // the old account and its unsaved input.
    if (m_nShownIndex != -1 && !SaveShownOperator(m_nShownIndex))
        return;
    ShowOperator(index);
    // Set before ShowMembers, which enables the controls by it. ShowRightsByAdministrator comes
    // last because it reads the check box that ShowMembers sets.
    m_nShownIndex = index;
    ShowMembers();
    ShowRightsByAdministrator();
}

// Loads the password members and the flag, which reach the controls only when the caller runs
// ShowMembers. The rights have no members of their own and go straight into the list's ticks.
void CTabCVOperators::ShowOperator(int index) {
    if (index == -1)
        return;
    COperator account;
    account.Load(index);
    // The stored form stays in the file; a new password is typed.
    m_strPassword.clear();
    m_strConfirm.clear();
    m_bAdministrator = account.IsAdministrator() ? 1 : 0;
    for (int row = 0; row < m_listRights->count(); ++row) {
        QListWidgetItem* right = m_listRights->item(row);
        right->setCheckState(account.GetRight(right->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                                 : Qt::Unchecked);
    }
}

void CTabCVOperators::OnAdministratorClicked() {
    TakeControls();
    ShowRightsByAdministrator();
}

// Goes by the check box, not by m_bAdministrator, so the box must be up to date before the call.
void CTabCVOperators::ShowRightsByAdministrator() {
    const bool visible = !m_checkAdministrator->isChecked();
    m_listRights->setVisible(visible);
    m_labelRights->setVisible(visible);
    m_labelDescription->setVisible(visible);
}

void CTabCVOperators::OnRightsSelectionChanged() {
    int first = -1;
    for (int row = 0; row < m_listRights->count(); ++row) {
        if (m_listRights->item(row)->isSelected()) {
            first = m_listRights->item(row)->data(Qt::UserRole).toInt();
            break;
        }
    }
    // With no right selected the last description stays on show.
    if (first < 0)
        return;
    // Kept in a member as well, since ShowMembers writes it to the label again whenever another
    // account is shown.
    m_strDescription = QString::fromLatin1(g_astrPrivilegeDescriptions[first]);
    m_labelDescription->setText(m_strDescription);
}

// Puts an unnamed item on top and opens its editor. That runs the delegate's createEditor and so
// OnBeginNameEdit, which makes the account; OnEndNameEdit or OnCancelNameEdit finishes it.
void CTabCVOperators::OnNew() {
    if (!AfxCanOperatorDo(6))
        return;
    auto* item = new QListWidgetItem;
    // -1 marks an item that has no account yet.
    item->setData(Qt::UserRole, -1);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_listOperators->insertItem(0, item);
    m_listOperators->setFocus();
    // Blocks a second new item while this one is being named; both ways an edit can end enable the
    // button again.
    m_buttonNew->setEnabled(false);
    m_listOperators->editItem(item);
}

// Creates the account for a new item before its name is typed; a rename already has a slot and
// passes through. Returning early does not stop the editor from opening. The item then keeps -1
// and is removed when the edit ends.
void CTabCVOperators::OnBeginNameEdit(QListWidgetItem* item) {
    if (!item || item->data(Qt::UserRole).toInt() != -1 || !AfxCanOperatorDo(6))
        return;
    COperator account;
    const int slot = account.Add(QStringLiteral("New Name"));
    if (slot == -1) {
        AfxMessageBox(QStringLiteral("Too many operators defined."));
        return;
    }
    item->setData(Qt::UserRole, slot);
}

// Settles an entered name. A text renames the account and shows it; an empty text deletes the
// account, unless it is the logged-in operator's. An item that never got an account is removed in
// either case.
void CTabCVOperators::OnEndNameEdit(QListWidgetItem* item, const QString& name) {
    const int index = item->data(Qt::UserRole).toInt();
    m_buttonNew->setEnabled(true);
    COperator account;
    const bool loaded = AfxCanOperatorDo(6) && account.Load(index);
    if (!name.isEmpty() && loaded) {
        item->setText(name);
        // setCurrentItem can select the item and thereby save the account shown before, so the new
        // name is stored first.
        account.SetName(name);
        // The named account is the one edited next, so that what is typed for it is saved with it.
        m_listOperators->setCurrentItem(item);
        // If the item was selected already, setCurrentItem emits nothing and this call shows the
        // account. Otherwise the signal has done it, and this call returns at once because the
        // slot is the one shown.
        OnOperatorSelectionChanged();
        return;
    }
    if (!name.isEmpty() && index != -1) {
        // Nothing could be written: the item keeps the name the account has.
        return;
    }
    // The delegate did not write the empty text into the list, so the old name is still there.
    if (loaded && index == theApp.GetOperator().m_nIndex) {
        // An empty name would delete the logged-in operator's own account.
        AfxMessageBox(QStringLiteral("Cannot delete the current operator."));
        return;
    }
    if (loaded)
        account.Delete();
    // An item without an account (all slots taken) goes too, whatever was typed into it.
    if (index == -1 || loaded) {
        // takeItem hands the item over to the caller, who has to delete it.
        delete m_listOperators->takeItem(m_listOperators->row(item));
        ClearFields();
    }
}

void CTabCVOperators::OnCancelNameEdit(QListWidgetItem* item) {
    m_buttonNew->setEnabled(true);
    const int index = item->data(Qt::UserRole).toInt();
    // No account was made for this item, so nothing needs to be deleted from the store.
    if (index == -1) {
        delete m_listOperators->takeItem(m_listOperators->row(item));
        return;
    }
    // A cancelled edit keeps the account and its name; a new account keeps the name it was given.
    COperator account;
    if (account.Load(index))
        item->setText(account.GetName());
}

// Deletes the account by the shown slot and the row by the selection. The checks come first, so a
// refusal changes neither.
void CTabCVOperators::OnDelete() {
    if (m_nShownIndex == -1 || !AfxCanOperatorDo(6))
        return;
    const QList<QListWidgetItem*> selected = m_listOperators->selectedItems();
    if (selected.isEmpty()) {
        AfxMessageBox(QStringLiteral("Please select the operator to delete."));
        return;
    }
    // Slot numbers are compared, as the item's text is only a name.
    if (m_nShownIndex == theApp.GetOperator().m_nIndex) {
        AfxMessageBox(QStringLiteral("Cannot delete the current operator."));
        return;
    }
    COperator account;
    if (!account.Load(m_nShownIndex)) {
        AfxMessageBox(QStringLiteral("Error deleting the selected operator."));
        return;
    }
    account.Delete();
    delete m_listOperators->takeItem(m_listOperators->row(selected.first()));
    // Also resets m_nShownIndex, so the next selection does not try to save into the slot just
    // deleted.
    ClearFields();
}

// Brings the page back to showing no account. The ticks are cleared directly because ShowMembers
// does not cover them.
void CTabCVOperators::ClearFields() {
    m_strPassword.clear();
    m_strConfirm.clear();
    m_bAdministrator = 0;
    m_nShownIndex = -1;
    for (int row = 0; row < m_listRights->count(); ++row)
        m_listRights->item(row)->setCheckState(Qt::Unchecked);
    ShowMembers();
    ShowRightsByAdministrator();
}

// Leaves out the rights, which SaveShownOperator reads from the list itself.
void CTabCVOperators::TakeControls() {
    m_strPassword = m_editPassword->text();
    m_strConfirm = m_editConfirm->text();
    m_bAdministrator = m_checkAdministrator->isChecked() ? 1 : 0;
}

void CTabCVOperators::ShowMembers() {
    m_editPassword->setText(m_strPassword);
    m_editConfirm->setText(m_strConfirm);
    m_checkAdministrator->setChecked(m_bAdministrator != 0);
    m_labelDescription->setText(m_strDescription);
    // Nothing typed here could be saved while no account is shown.
    const bool shown = m_nShownIndex != -1;
    // The element type is spelled out because the pointers have different types, from which the
    // loop could not deduce one.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_editPassword, m_editConfirm, m_checkAdministrator, m_labelRights, m_listRights})
        control->setEnabled(shown);
}
