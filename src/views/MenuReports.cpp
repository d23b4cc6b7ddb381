// The reports menu: shows each list report in the list report view, or the system report, in the
// right pane, and prints what is shown there.

#include "views/MenuReports.h"

#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "database/BusyCursor.h"
#include "views/MainFrame.h"
#include "views/RPListView.h"
#include "views/RPReportEditView.h"
#include "views/ViewClasses.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QPushButton>

namespace {

// Right 1, "Report Generation".
constexpr int kReportRight = 1;

} // namespace

CMenuReports::CMenuReports(QWidget* parent) : QWidget(parent) {
    // Form template 440, positions in dialog units of the form's font.
    const QFontMetrics metrics(font());
    const int cx = metrics.averageCharWidth();
    const int cy = metrics.height();
    const auto rect = [&](int x, int y, int w, int h) {
        return QRect(x * cx / 4, y * cy / 8, w * cx / 4, h * cy / 8);
    };
    const auto group = [&](const char* title, QRect r) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        box->setGeometry(r);
        box->lower();
    };
    const auto button = [&](int id, const char* text, QRect r, void (CMenuReports::*handler)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QStringLiteral("id%1").arg(id));
        b->setGeometry(r);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    group("Transmitters", rect(7, 7, 102, 37));
    button(1609, "&Blocks", rect(12, 21, 43, 14), &CMenuReports::OnTransmitterBlocks);
    button(1610, "&All", rect(63, 21, 38, 14), &CMenuReports::OnAllTransmitters);
    group("Cards", rect(7, 44, 102, 35));
    button(1611, "Bl&ocks", rect(12, 58, 43, 14), &CMenuReports::OnCardBlocks);
    button(1612, "A&ll", rect(63, 58, 38, 14), &CMenuReports::OnAllCards);
    group("Cardholders", rect(7, 81, 102, 44));
    button(1028, "&Cardholders", rect(12, 92, 43, 14), &CMenuReports::OnCardholders);
    button(1018, "&Reference", rect(62, 92, 43, 14), &CMenuReports::OnReference);
    m_wndIncludeMedia = new QCheckBox(QStringLiteral("&Include Media"), this);
    m_wndIncludeMedia->setObjectName(QStringLiteral("id2500"));
    m_wndIncludeMedia->setGeometry(rect(12, 111, 61, 10));
    button(1426, "&Entry Codes", rect(12, 132, 89, 14), &CMenuReports::OnEntryCodes);
    button(1020, "&Directory Codes", rect(12, 152, 89, 14), &CMenuReports::OnDirectoryCodes);
    button(1021, "&System Report", rect(12, 173, 89, 14), &CMenuReports::OnSystemReport);
    m_wndPrint = button(1548, "", rect(32, 198, 42, 14), &CMenuReports::OnPrint);
    setMinimumSize(rect(0, 0, 116, 223).size());
    OnInitialUpdate();
}

void CMenuReports::OnInitialUpdate() {
    // The printer picture; the word where the desktop has no such icon.
    const QIcon print = QIcon::fromTheme(QStringLiteral("document-print"));
    if (print.isNull())
        m_wndPrint->setText(QStringLiteral("Print"));
    else
        m_wndPrint->setIcon(print);
    m_wndPrint->setToolTip(QStringLiteral("Print"));
}

void CMenuReports::DoDataExchange() {
    m_bIncludeMedia = m_wndIncludeMedia->isChecked();
}

void CMenuReports::ShowReportView(int kind) {
    if (kind == m_nShownView)
        return;
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    frame->SetRightPane(13, kind == 1 ? RUNTIME_CLASS(CRPListView) : RUNTIME_CLASS(CRPReportEditView));
    m_nShownView = static_cast<signed char>(kind);
}

void CMenuReports::ShowListReport(int reportType) {
    if (!AfxCanOperatorDo(kReportRight))
        return;
    CCVDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    CBusyCursor wait;
    ShowReportView(1);
    doc->SetReportType(static_cast<uint8_t>(reportType));
}

void CMenuReports::OnTransmitterBlocks() {
    ShowListReport(CRPListView::TYPE_TRANSMITTER_BLOCKS);
}

void CMenuReports::OnAllTransmitters() {
    ShowListReport(CRPListView::TYPE_ALL_TRANSMITTERS);
}

void CMenuReports::OnCardBlocks() {
    ShowListReport(CRPListView::TYPE_CARD_BLOCKS);
}

void CMenuReports::OnAllCards() {
    ShowListReport(CRPListView::TYPE_ALL_CARDS);
}

void CMenuReports::OnCardholders() {
    if (!AfxCanOperatorDo(kReportRight))
        return;
    DoDataExchange();
    ShowListReport(m_bIncludeMedia ? CRPListView::TYPE_CARDHOLDERS_MEDIA : CRPListView::TYPE_CARDHOLDERS);
}

void CMenuReports::OnReference() {
    ShowListReport(CRPListView::TYPE_CARDHOLDER_INDEX);
}

void CMenuReports::OnEntryCodes() {
    ShowListReport(CRPListView::TYPE_ENTRY_CODES);
}

void CMenuReports::OnDirectoryCodes() {
    ShowListReport(CRPListView::TYPE_DIRECTORY_CODES);
}

void CMenuReports::OnSystemReport() {
    if (!AfxCanOperatorDo(kReportRight))
        return;
    CCVDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    CBusyCursor wait;
    ShowReportView(2);
    doc->BuildSystemReport();
}

void CMenuReports::OnPrint() {
    if (!AfxCanOperatorDo(kReportRight))
        return;
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    QWidget* pane = frame->GetPane(0, 1);
    if (m_nShownView == 1) {
        if (auto* view = qobject_cast<CRPListView*>(pane))
            view->Print();
    } else if (m_nShownView == 2) {
        if (auto* view = qobject_cast<CRPReportEditView*>(pane))
            view->Print();
    }
}
