// The Database page's buttons. Each acts only on an open installation and checks right 4 again
// where it acts; the work itself is the application's database upkeep.

#include "setup/TabCVDatabase.h"

#include "application/CVDoc.h"
#include "application/DatabaseMaintenance.h"
#include "application/ProgramHelpers.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "views/FrameHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Offers optimizing, clearing and splitting for the open installation's data. The constructor lays
// out the controls, connects each button to its handler and ends with OnInitDialog, which fills in
// the date and disables what the operator may not use. Each handler gets its document from
// ActionDoc, asks the operator and only then calls the application's function. A null document or
// a refusal ends it with nothing done. The work starts on the click and does not wait for an OK.
CTabCVDatabase::CTabCVDatabase(CCVDoc* doc, QWidget* parent) : QWidget(parent), m_pDoc(doc) {
    setObjectName(QStringLiteral("CTabCVDatabase"));
    auto* layout = new QVBoxLayout(this);

    auto* optimize = new QGroupBox(QStringLiteral("Optimize Database In Current Installation"), this);
    auto* optimizeLayout = new QVBoxLayout(optimize);
    auto* note = new QLabel(QStringLiteral("Optimizing the database frees unused memory in the TK/II's, and "
                                           "compresses Corvane's internal databases."),
                            optimize);
    note->setWordWrap(true);
    optimizeLayout->addWidget(note);
    m_pOptimize = new QPushButton(QStringLiteral("Optimize"), optimize);
    m_pOptimize->setObjectName(QStringLiteral("id1611"));
    optimizeLayout->addWidget(m_pOptimize, 0, Qt::AlignLeft);
    layout->addWidget(optimize);

    auto* log = new QGroupBox(QStringLiteral("Event log"), this);
    auto* logLayout = new QVBoxLayout(log);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Date from which to split event log:"), log));
    m_pDate = new QLineEdit(log);
    m_pDate->setObjectName(QStringLiteral("id1531"));
    // In a Qt mask each 9 demands a digit, so the box takes three pairs of digits. The mask does
    // not check that they form a real date.
    m_pDate->setInputMask(QStringLiteral("99/99/99"));
    // Measured on a sample one character longer than the mask's eight, plus 12 pixels, so that the
    // date is not cut off.
    m_pDate->setFixedWidth(m_pDate->fontMetrics().horizontalAdvance(QStringLiteral("00/00/000")) + 12);
    dateRow->addWidget(m_pDate);
    dateRow->addStretch();
    logLayout->addLayout(dateRow);
    auto* buttons = new QHBoxLayout;
    m_pClear = new QPushButton(QStringLiteral("&Clear event log"), log);
    m_pClear->setObjectName(QStringLiteral("id1515"));
    m_pSplit = new QPushButton(QStringLiteral("&Split event log"), log);
    m_pSplit->setObjectName(QStringLiteral("id1516"));
    buttons->addWidget(m_pClear);
    buttons->addWidget(m_pSplit);
    buttons->addStretch();
    logLayout->addLayout(buttons);
    layout->addWidget(log);
    layout->addStretch();

    connect(m_pOptimize, &QPushButton::clicked, this, &CTabCVDatabase::OnOptimize);
    connect(m_pClear, &QPushButton::clicked, this, &CTabCVDatabase::OnClearEventLog);
    connect(m_pSplit, &QPushButton::clicked, this, &CTabCVDatabase::OnSplitEventLog);
    // Comes last because it uses the date box and all three buttons, which must exist by then.
    OnInitDialog();
}

void CTabCVDatabase::OnInitDialog() {
    // Today is only the suggestion; the operator can type another date before splitting.
    m_pDate->setText(SplitDateText(CClock::Now().date()));
    const bool canConfigure = AfxCanOperatorDo(4);
    // The casts give the list a single element type, which the loop needs because buttons and a
    // line edit are mixed.
    for (QWidget* control : {static_cast<QWidget*>(m_pOptimize), static_cast<QWidget*>(m_pClear),
                             static_cast<QWidget*>(m_pSplit), static_cast<QWidget*>(m_pDate)})
        control->setEnabled(canConfigure);
}

CCVDoc* CTabCVDatabase::ActionDoc() const {
    // One null covers a missing right, a missing document and a closed installation. The last two
    // are tested only here, since OnInitDialog enables the controls by right alone.
    if (!AfxCanOperatorDo(4) || !m_pDoc || !m_pDoc->m_bInstallationOpen)
        return nullptr;
    return m_pDoc;
}

void CTabCVDatabase::OnOptimize() {
    CCVDoc* doc = ActionDoc();
    // The prompt comes second, so it does not appear when there is nothing to act on. Only
    // optimizing asks to go offline here; clearing and splitting have a plain confirmation.
    if (!doc || !GoOfflinePrompt(true, true))
        return;
    OptimizeDatabases(*doc);
}

void CTabCVDatabase::OnClearEventLog() {
    CCVDoc* doc = ActionDoc();
    // Any answer other than OK leaves the log as it is.
    if (!doc || AfxMessageBox(QStringLiteral("This will permanently clear the event log database."),
                              MB_OKCANCEL) != IDOK)
        return;
    ClearEventLog(*doc);
}

void CTabCVDatabase::OnSplitEventLog() {
    CCVDoc* doc = ActionDoc();
    if (!doc || AfxMessageBox(QStringLiteral("This will permanently split the Event Log database."),
                              MB_OKCANCEL) != IDOK)
        return;
    // Passes the date as the text now in the box; it is not parsed or checked on this page.
    SplitEventLog(*doc, m_pDate->text());
}
