// The operator log-in: the accounts that hold a right and a password check. An operators file that
// cannot be read lets nobody in; a password left in the clear is hashed once it has been typed.

#include "views/DlgLogin.h"

#include "application/CVApp.h"
#include "application/Operator.h"
#include "application/ProgramHelpers.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

CDlgLogin::CDlgLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CDlgLogin"));
    setWindowTitle(QStringLiteral("Welcome to Corvane..."));
    auto* layout = new QVBoxLayout(this);
    // Each control says what it asks for; Alt and the underlined letter reach it.
    auto* operatorLabel = new QLabel(QStringLiteral("&Operator:"), this);
    operatorLabel->setObjectName(QStringLiteral("labelOperator"));
    layout->addWidget(operatorLabel);
    m_listOperators = new QListWidget(this);
    m_listOperators->setObjectName(QStringLiteral("id1521"));
    m_listOperators->setSelectionMode(QAbstractItemView::SingleSelection);
    operatorLabel->setBuddy(m_listOperators);
    layout->addWidget(m_listOperators);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
    passwordLabel->setObjectName(QStringLiteral("labelPassword"));
    layout->addWidget(passwordLabel);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setObjectName(QStringLiteral("id1113"));
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editPassword->setMaxLength(25);
    passwordLabel->setBuddy(m_editPassword);
    layout->addWidget(m_editPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("buttonOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("buttonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgLogin::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgLogin::reject);
    layout->addWidget(buttons);

    // Accounts without any right cannot do anything, so they are not offered.
    struct Entry {
        QString name;
        int slot;
    };
    QList<Entry> entries;
    bool administrator = false;
    for (int slot = 0; slot < OPERATOR_SLOT_COUNT; ++slot) {
        COperator account;
        if (!account.Load(slot) || !account.HasAnyRight())
            continue;
        entries.append({account.GetName(), slot});
        administrator = administrator || account.IsAdministrator();
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    for (const Entry& entry : entries) {
        auto* item = new QListWidgetItem(entry.name, m_listOperators);
        item->setData(Qt::UserRole, entry.slot);
    }

    // An operators file that is there but cannot be read lets nobody in rather than everybody.
    if (!administrator && !COperator::IsFileUnreadable()) {
        theApp.SelectOperator(-1);
        m_bSkipped = true;
        setResult(QDialog::Accepted);
        return;
    }
    if (m_listOperators->count() > 0)
        m_listOperators->setCurrentRow(0);
    m_editPassword->setFocus();
}

void CDlgLogin::accept() {
    ResetProgramTarget();
    const QString entry = m_editPassword->text();
    QListWidgetItem* item = m_listOperators->currentItem();
    if (!item || !item->isSelected()) {
        AfxMessageBox(QStringLiteral("Please select an operator."));
        return;
    }
    const int slot = item->data(Qt::UserRole).toInt();
    COperator account;
    account.Load(slot); // a failed load leaves an empty stored password
    if (!account.CheckPassword(entry)) {
        AfxMessageBox(QStringLiteral("Wrong password entered."));
        // The hidden text cannot be mended by eye: the operator types it anew.
        m_editPassword->clear();
        m_editPassword->setFocus();
        return;
    }
    // A password an older version left in the clear is hashed now that it has been typed.
    if (account.IsPasswordClearText())
        account.UpgradePassword(entry);
    if (!theApp.SelectOperator(slot)) {
        AfxMessageBox(QStringLiteral(
            "Error reading the selected operator from file!\nPlease select another operator."));
        return;
    }
    m_editPassword->clear();
    QDialog::accept();
}
