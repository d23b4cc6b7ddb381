// Builds the setup sheet's pages for the logged-in operator and takes back, on OK, the chosen modem
// and the cardholder field labels (those only from an operator with right 4).

#include "setup/SetupSheet.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DocumentHost.h"
#include "application/ProgramHelpers.h"
#include "setup/TabCVDatabase.h"
#include "setup/TabCVModemProberties.h"
#include "setup/TabCVOperators.h"
#include "setup/TabCvAcountHolderFields.h"
#include "setup/TabCvAdvance.h"
#include "views/DoModal.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Runs the setup pages as one modal dialog. OnSetup builds the sheet on the stack, AddPages fills
// it according to the operator's rights, and accept has the pages take over their values before
// the dialog ends. OnSetup then reads those values from the pages' members while the sheet still
// exists. On Cancel it reads nothing back.
CSetupSheet::CSetupSheet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CSetupSheet"));
    setWindowTitle(QStringLiteral("Corvane Setup"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabsSetup"));
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSetupSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSetupSheet::reject);
    layout->addWidget(buttons);
}

void CSetupSheet::AddPages(CCVDoc* doc) {
    const bool administrator = AfxCanOperatorDo(6);
    if (administrator) {
        m_pOperators = new CTabCVOperators(this);
        m_tabs->addTab(m_pOperators, QStringLiteral("Operators"));
    }
    m_pDialing = new CTabCVModemProberties(this);
    // Starts from the stored modem, because OnSetup writes this member back after OK.
    m_pDialing->m_nSelectedLine = theApp.m_acbProgramSetting.m_nSelectedModem;
    m_tabs->addTab(m_pDialing, QStringLiteral("Dialing"));
    m_pDatabase = new CTabCVDatabase(doc, this);
    m_tabs->addTab(m_pDatabase, QStringLiteral("Database"));
    m_pAccountHolderFields = new CTabCvAcountHolderFields(this);
    if (doc)
        m_pAccountHolderFields->m_astrLabels = doc->m_astrUserTypeLabel;
    // Must follow the assignment above, since the page was constructed before it had the labels.
    m_pAccountHolderFields->UpdateControls();
    m_tabs->addTab(m_pAccountHolderFields, QStringLiteral("Account Holder Fields"));
    if (administrator) {
        m_pAdvanced = new CTabCvAdvance(doc, this);
        m_tabs->addTab(m_pAdvanced, QStringLiteral("Advanced"));
    }
}

void CSetupSheet::accept() {
    // Null unless AddPages found right 6. The two pages below are created for every operator and
    // need no test, but AddPages must have run before the sheet is accepted.
    if (m_pOperators)
        m_pOperators->OnOK();
    m_pDialing->TakeControls();
    m_pAccountHolderFields->TakeControls();
    QDialog::accept();
}

void CSetupSheet::OnSetup(CCVDoc* doc, QWidget* parent) {
    CSetupSheet sheet(parent);
    sheet.AddPages(doc);
    if (DoModal(sheet) != QDialog::Accepted)
        return;
    // Stored without a further right and even without a document; only the labels below depend on
    // both.
    theApp.m_acbProgramSetting.m_nSelectedModem = sheet.m_pDialing->m_nSelectedLine;
    // The labels are taken back only from an operator who may configure the installation.
    if (!doc || !AfxCanOperatorDo(4) ||
        sheet.m_pAccountHolderFields->m_astrLabels == doc->m_astrUserTypeLabel)
        return;
    // Reached only when a label differs, so an OK without edits neither touches the document nor
    // updates the views.
    doc->m_astrUserTypeLabel = sheet.m_pAccountHolderFields->m_astrLabels;
    DocumentHost().UpdateAllViews();
}
