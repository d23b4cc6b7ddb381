// The system report view: shows the installation settings report the document builds and prints
// it with the document's pagination, so the paper copy holds exactly the pages the text marks.

#include "views/RPReportEditView.h"

#include "platform/Clock.h"
#include "views/DoModal.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// "Courier New" where it is installed, else the system's monospaced face.
QFont CourierNew(bool underline) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    font.setUnderline(underline);
    return font;
}

} // namespace

CRPReportEditView::CRPReportEditView(QWidget* parent) : QTextEdit(parent) {
    OnInitialUpdate();
}

void CRPReportEditView::OnInitialUpdate() {
    m_pDoc = GetActiveDoc();
    if (m_pDoc) {
        m_pDoc->m_strReport.clear();
        m_pDoc->ReportUnderline(0, nullptr, 0, 0);
        m_pDoc->ReportPageBreaks(0, 0, 0);
    }
    m_fontScreen = CourierNew(false);
    setFont(m_fontScreen);
    document()->setDefaultFont(m_fontScreen);
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
    setReadOnly(true);
    document()->setModified(false);
}

void CRPReportEditView::OnUpdate() {
    setPlainText(QString());
    if (m_pDoc && !m_pDoc->m_strReport.isEmpty()) {
        setPlainText(m_pDoc->m_strReport);
        m_pDoc->ReportUnderline(3, this, 0, 0);
    }
    document()->setModified(false);
}

void CRPReportEditView::closeEvent(QCloseEvent* event) {
    event->accept();
}

void CRPReportEditView::BeginUnderlining() {
    m_formatBeforeUnderline = textCursor().charFormat();
}

void CRPReportEditView::UnderlineRange(int start, int end) {
    QTextCursor cursor(document());
    const int last = document()->characterCount() - 1;
    cursor.setPosition(qBound(0, start, last));
    cursor.setPosition(qBound(0, end, last), QTextCursor::KeepAnchor);
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    cursor.mergeCharFormat(underline);
}

void CRPReportEditView::EndUnderlining() {
    QTextCursor cursor(document());
    cursor.setPosition(0);
    setTextCursor(cursor);
    setCurrentCharFormat(m_formatBeforeUnderline);
}

// --- Printing ---

void CRPReportEditView::OnPreparePrinting(QPrinter& printer) {
    m_nPagePos = 0;
    const qreal margin = kMarginTwips / 20.0; // twips to points
    printer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

void CRPReportEditView::OnBeginPrinting(QPrinter& printer) {
    m_fontPrint = CourierNew(false);
    // A page holds its header and 67 rows (a continued part starts with an empty line, then 66
    // lines). The 10-point size assumes the original font's line height; a taller font found in its
    // place is made smaller until the page holds them, so no line falls off the paper.
    for (int tries = 0; tries < 8; ++tries) {
        const QFontMetrics metrics(m_fontPrint, &printer);
        const int h = metrics.height();
        const int q = h / 4;
        const int need = 2 * (h + q) + q + 66 * int(h * 0.88) + h;
        if (need <= printer.height() || h <= 1)
            break;
        m_fontPrint.setPointSizeF(m_fontPrint.pointSizeF() * printer.height() / need * 0.995);
    }
    m_fontPrintUnderline = m_fontPrint;
    m_fontPrintUnderline.setUnderline(true);
}

void CRPReportEditView::Print() {
    if (!m_pDoc)
        return;
    QPrinter printer(QPrinter::HighResolution);
    OnPreparePrinting(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, qMax(1, m_pDoc->ReportPageBreaks(10, 0, 0)));
    if (DoModal(dialog) != QDialog::Accepted)
        return;
    PrintReport(printer);
}

bool CRPReportEditView::PrintReport(QPrinter& printer) {
    if (!m_pDoc)
        return false;
    const int pages = m_pDoc->ReportPageBreaks(10, 0, 0);
    if (pages < 1 || m_pDoc->m_strReport.isEmpty())
        return false;
    OnPreparePrinting(printer);
    OnBeginPrinting(printer);
    int first = 1;
    int last = pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qMin(printer.fromPage(), pages);
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() : pages, pages);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = first; page <= last; ++page) {
        // The line feed closing the last controller part would take a sheet of its own: pages that
        // hold nothing but line feeds up to the end of the text are not printed.
        const QString& text = m_pDoc->m_strReport;
        const int start = TextPos(0, page);
        if (page > first && std::all_of(text.begin() + qMin<qsizetype>(start, text.size()), text.end(),
                                        [](QChar c) { return c == u'\n'; }))
            break;
        if (page > first)
            printer.newPage();
        int y = 0;
        PrintPageHeader(painter, page, y);
        if (!PrintPageBody(painter, page, y))
            break;
    }
    painter.end();
    return true;
}

void CRPReportEditView::PrintPageHeader(QPainter& painter, int page, int& y) {
    const QFont previous = painter.font();
    painter.setFont(m_fontPrint);
    const QString date = CClock::Now().toString(QStringLiteral("MM/dd/yy hh:mm AP"));
    const QString line1 =
        QString::asprintf("System Report - Installation: %-50s %s",
                          qUtf8Printable(m_pDoc->m_strInstallationName), qUtf8Printable(date));
    const QString line2 =
        QStringLiteral("Network Settings") + QString(72, u' ') + QString::asprintf("Page %02d", page);
    const QFontMetrics metrics(m_fontPrint, painter.device());
    const int h = metrics.height();
    const int q = h / 4;
    const int width = painter.device()->width();
    // The header is wider than a narrow page holds: it is narrowed to the page rather than cut off,
    // so the page number stays on the paper.
    const int widest = qMax(metrics.horizontalAdvance(line1), metrics.horizontalAdvance(line2));
    const qreal scale = widest > width ? qreal(width) / widest : 1.0;
    for (const QString& line : {line1, line2}) {
        painter.save();
        painter.translate(0, y + metrics.ascent());
        painter.scale(scale, 1.0);
        painter.drawText(0, 0, line);
        painter.restore();
        y += h + q;
    }
    painter.drawLine(0, y, width, y);
    y += q;
    painter.setFont(previous);
}

bool CRPReportEditView::PrintPageBody(QPainter& painter, int page, int y) {
    m_nPagePos = 0;
    for (;;) {
        switch (PrintLine(painter, page, y)) {
        case LineEnd::Line:
            break;
        case LineEnd::Page:
            return true;
        case LineEnd::Text:
            return false;
        }
    }
}

int CRPReportEditView::TextPos(int pagePos, int page) {
    return m_pDoc->ReportPageBreaks(9, pagePos, page);
}

CRPReportEditView::LineEnd CRPReportEditView::PrintLine(QPainter& painter, int page, int& y) {
    const QString& text = m_pDoc->m_strReport;
    const QFontMetrics metrics(m_fontPrint, painter.device());
    const int step = int(metrics.height() * 0.88);
    if (m_nPagePos != 0 && m_pDoc->ReportPageBreaks(6, m_nPagePos, page)) {
        ++m_nPagePos;
        return LineEnd::Page;
    }
    const int pos = TextPos(m_nPagePos, page);
    if (pos >= text.size())
        return LineEnd::Text;
    if (text[pos] == u'\n') {
        y += step;
        ++m_nPagePos;
        return LineEnd::Line;
    }
    const QFont previous = painter.font();
    painter.setFont(m_pDoc->ReportUnderline(4, nullptr, m_nPagePos, page) ? m_fontPrintUnderline
                                                                          : m_fontPrint);
    qsizetype end = text.indexOf(u'\n', pos);
    if (end < 0)
        end = text.size();
    painter.drawText(0, y + metrics.ascent(), text.mid(pos, end - pos));
    y += step;
    painter.setFont(previous);
    m_nPagePos += int(end - pos);
    if (m_pDoc->ReportPageBreaks(6, m_nPagePos, page)) {
        ++m_nPagePos;
        return LineEnd::Page;
    }
    ++m_nPagePos;
    return TextPos(m_nPagePos, page) >= text.size() ? LineEnd::Text : LineEnd::Line;
}
