// Showing and printing an opened image's page. The start directory's template is used when it
// exists, else the built-in copy; printing lays out every table whole, a thousand rows at a time.

#include "LMView.h"

#include "LMDoc.h"
#include "PageBuilder.h"
#include "Resources.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>

namespace {
// Table rows per printed document: a rich-text table takes longer to lay out the longer it is.
constexpr int kPrintRowsPerPart = 1000;
} // namespace

CLMView::CLMView(const CLMDoc* doc, QString pagePath, QWidget* parent)
    : QTextBrowser(parent), m_doc(doc), m_pagePath(std::move(pagePath)) {
    setObjectName(QStringLiteral("LMView"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CLMView::OnAnchorClicked);
}

void CLMView::OnInitialUpdate() {
    InitLumettaResources();
    // The page is ours; when the installed copy is missing the built-in one stands in.
    QFile page(m_pagePath);
    if (!page.open(QIODevice::ReadOnly)) {
        page.setFileName(QStringLiteral(":/lumetta/HTML/Lumetta.htm"));
        page.open(QIODevice::ReadOnly);
    }
    m_template = QString::fromUtf8(page.readAll());
    Render();
}

void CLMView::Render() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setHtml(BuildTablesPage(m_template, m_doc->GetTables(), m_shownPages));
    QApplication::restoreOverrideCursor();
}

void CLMView::ShowTablePage(const QString& name, int page) {
    m_shownPages[name] = page;
    Render();
    scrollToAnchor(name);
}

void CLMView::OnAnchorClicked(const QUrl& link) {
    QString name;
    int page = 0;
    if (ParsePageLink(link.toString(), name, page))
        ShowTablePage(name, page);
    else if (link.isRelative() && link.hasFragment())
        scrollToAnchor(link.fragment());
}

void CLMView::Print(QPrinter* printer) const {
    QPainter painter(printer);
    if (!painter.isActive())
        return;
    // As the screen document prints: 2 cm margins, the page number at the foot of each page.
    const int dpiy = printer->logicalDpiY();
    const qreal margin = 2 / 2.54 * dpiy;
    // The layout scales frame margins from 96 dpi to the printer's.
    const qreal frameMargin = 2 / 2.54 * 96;
    const QRectF body(0, 0, printer->width(), printer->height());
    int pageNumber = 0;
    for (const QString& part : BuildPrintParts(m_template, m_doc->GetTables(), kPrintRowsPerPart)) {
        QTextDocument doc;
        doc.setDefaultFont(document()->defaultFont());
        doc.documentLayout()->setPaintDevice(printer);
        doc.setHtml(part);
        QTextFrameFormat frame = doc.rootFrame()->frameFormat();
        frame.setMargin(frameMargin);
        doc.rootFrame()->setFrameFormat(frame);
        doc.setPageSize(body.size());
        const QFont numberFont(doc.defaultFont(), printer);
        for (int page = 0; page < doc.pageCount(); ++page) {
            if (pageNumber++ > 0)
                printer->newPage();
            painter.save();
            const QRectF view(0, page * body.height(), body.width(), body.height());
            painter.translate(0, -view.top());
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            context.palette.setColor(QPalette::Text, Qt::black);
            doc.documentLayout()->draw(&painter, context);
            painter.restore();
            painter.setFont(numberFont);
            const QString number = QString::number(pageNumber);
            painter.drawText(
                QPointF(body.width() - margin - painter.fontMetrics().horizontalAdvance(number),
                        body.height() - margin + painter.fontMetrics().ascent() + 5 * dpiy / 72.0),
                number);
        }
    }
}
