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
#include <QList>
#include <QPair>
#include <QPushButton>

namespace {

// Right 1, "Report Generation".
constexpr int kReportRight = 1;

} // namespace

// The controls are created first and merely noted in placed; their geometry is set at the end,
// because the common width factor is known only once the size hint of each one can be asked.
CMenuReports::CMenuReports(QWidget* parent) : QWidget(parent) {
    // Form template 440, positions in dialog units of the form's font. Our font is wider than the
    // template's, so the form is widened as a whole until every caption fits its control.
    const QFontMetrics metrics(font());
    // Dialog units follow the font: a horizontal unit is a quarter of the average character width,
    // a vertical one an eighth of the character height. Hence the divisions by 4 and 8 below.
    const int cx = metrics.averageCharWidth();
    const int cy = metrics.height();
    QList<QPair<QWidget*, QRect>> placed;
    const auto place = [&](QWidget* w, int x, int y, int width, int height) {
        placed.append({w, QRect(x, y, width, height)});
    };
    const auto group = [&](const char* title, int x, int y, int w, int h) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        place(box, x, y, w, h);
    };
    const auto button = [&](int id, const char* text, int x, int y, int w, int h,
                            void (CMenuReports::*handler)()) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QStringLiteral("id%1").arg(id));
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        place(b, x, y, w, h);
        return b;
    };
    group("Transmitters", 7, 7, 102, 37);
    button(1609, "&Blocks", 12, 21, 43, 14, &CMenuReports::OnTransmitterBlocks);
    button(1610, "&All", 63, 21, 38, 14, &CMenuReports::OnAllTransmitters);
    group("Cards", 7, 44, 102, 35);
    button(1611, "Bl&ocks", 12, 58, 43, 14, &CMenuReports::OnCardBlocks);
    button(1612, "A&ll", 63, 58, 38, 14, &CMenuReports::OnAllCards);
    group("Cardholders", 7, 81, 102, 44);
    button(1028, "&Cardholders", 12, 92, 43, 14, &CMenuReports::OnCardholders);
    button(1018, "&Reference", 62, 92, 43, 14, &CMenuReports::OnReference);
    m_wndIncludeMedia = new QCheckBox(QStringLiteral("&Include Media"), this);
    m_wndIncludeMedia->setObjectName(QStringLiteral("id2500"));
    place(m_wndIncludeMedia, 12, 111, 61, 10);
    button(1426, "&Entry Codes", 12, 132, 89, 14, &CMenuReports::OnEntryCodes);
    button(1020, "&Directory Codes", 12, 152, 89, 14, &CMenuReports::OnDirectoryCodes);
    button(1021, "&System Report", 12, 173, 89, 14, &CMenuReports::OnSystemReport);
    m_wndPrint = button(1548, "", 32, 198, 42, 14, &CMenuReports::OnPrint);
    // Must run before the measuring loop: it gives the Print button its picture or its word, and
    // either one changes the button's size hint.
    OnInitialUpdate();

    double scale = 1.0;
    for (const auto& [w, r] : placed) {
        // Group boxes don't count towards the factor. With cx = 8 a button of 43 units gets 86
        // pixels; a size hint of 100 raises the factor to about 1.16. It starts at 1.0, so the
        // form is never narrower than the template.
        if (!qobject_cast<QGroupBox*>(w))
            scale = qMax(scale, double(w->sizeHint().width()) / (r.width() * cx / 4.0));
    }
    const auto x = [&](int units) { return int(units * cx * scale / 4.0 + 0.5); };
    for (const auto& [w, r] : placed) {
        // The width is the difference of two rounded edges, so controls that share an edge in
        // units share it in pixels too. QRect::right() is left + width - 1, hence the + 1: x 12
        // and width 43 end at 55.
        w->setGeometry(x(r.x()), r.y() * cy / 8, x(r.right() + 1) - x(r.x()), r.height() * cy / 8);
        if (qobject_cast<QGroupBox*>(w))
            w->lower();
    }
    // The group boxes end at unit 109, so 116 leaves the same 7 units on the right as on the left.
    // The height isn't scaled, as only captions widen the form.
    setMinimumSize(x(116), 223 * cy / 8);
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

// Called from OnCardholders alone, so ticking the box changes nothing until Cardholders is pressed
// again.
void CMenuReports::DoDataExchange() {
    m_bIncludeMedia = m_wndIncludeMedia->isChecked();
}

// m_nShownView is this form's own memory, not a look at the pane. It is set after the switch, so a
// call that finds no frame leaves it alone and the next call tries again.
void CMenuReports::ShowReportView(int kind) {
    if (kind == m_nShownView)
        return;
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    frame->SetRightPane(14, kind == 1 ? RUNTIME_CLASS(CRPListView) : RUNTIME_CLASS(CRPReportEditView));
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
    // The document keeps the type as a byte, so the TYPE_ values passed in have to stay within 0
    // to 255.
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
    // A second press keeps the view but builds the report anew.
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
    // The number tells what this form put in last, and the pane may hold something else by now.
    // The casts then give null and nothing is printed.
    if (m_nShownView == 1) {
        if (auto* view = qobject_cast<CRPListView*>(pane))
            view->Print();
    } else if (m_nShownView == 2) {
        if (auto* view = qobject_cast<CRPReportEditView*>(pane))
            view->Print();
    }
}
