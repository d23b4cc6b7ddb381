// Showing and printing an opened image's page. The start directory's template is used when it
// exists, else the built-in copy. A rich-text table of many rows takes long to read and lay out, so
// the screen never reads the whole page again for one table; printing lays out every table whole,
// a thousand rows at a time.

#include "LMView.h"

#include "LMDoc.h"
#include "PageBuilder.h"
#include "Resources.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>

namespace {
// Table rows per printed document: a rich-text table takes longer to lay out the longer it is.
constexpr int kPrintRowsPerPart = 1000;
// A table of more rows than this goes into the page after the page is first shown.
constexpr qsizetype kRowsShownAtOnce = 100;

// The paragraph of a table's section that holds its page links or its "Show the table" link.
QTextBlock SectionBlock(const QTextDocument* document, const QString& name) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QString table;
            int page = 0;
            if (ParsePageLink(it.fragment().charFormat().anchorHref(), table, page) && table == name)
                return block;
        }
    }
    return {};
}
} // namespace

CLMView::CLMView(const CLMDoc* doc, QString pagePath, QWidget* parent)
    : QTextBrowser(parent), m_doc(doc), m_pagePath(std::move(pagePath)) {
    setObjectName(QStringLiteral("LMView"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // The page is changed in place: nothing to undo.
    setUndoRedoEnabled(false);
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
    Render(true);
}

void CLMView::Render(bool deferLong) {
    const std::map<QString, QByteArray>& tables = m_doc->GetTables();
    std::set<QString> closed;
    m_pendingTables.clear();
    if (deferLong) {
        for (const QString& name : TemplateTables(m_template)) {
            const auto table = tables.find(name);
            if (table != tables.end() && !closed.count(name) &&
                TableSectionRows(name, table->second, m_shownPages) > kRowsShownAtOnce) {
                closed.insert(name);
                m_pendingTables.append(name);
            }
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setHtml(BuildTablesPage(m_template, tables, m_shownPages, closed));
    QApplication::restoreOverrideCursor();
    m_fillStarted = false;
}

// The long tables go in once the page has been shown, one per turn of the event loop.
void CLMView::paintEvent(QPaintEvent* event) {
    QTextBrowser::paintEvent(event);
    if (!m_fillStarted && !m_pendingTables.isEmpty()) {
        m_fillStarted = true;
        QTimer::singleShot(0, this, &CLMView::FillNextTable);
    }
}

void CLMView::FillNextTable() {
    FillTables(1);
    if (!m_pendingTables.isEmpty())
        QTimer::singleShot(0, this, &CLMView::FillNextTable);
}

void CLMView::CompletePage() {
    FillTables(int(m_pendingTables.size()));
}

void CLMView::FillTables(int count) {
    if (m_pendingTables.isEmpty())
        return;
    // While the reader is at the top, the page is laid out anew afterwards, from the top and a
    // screen at a time as after setHtml, instead of up to and through every table put in (a null
    // page size holds the layout off). A reader who has scrolled keeps his place the usual way.
    const bool atTop = verticalScrollBar()->value() == 0;
    const QSizeF pageSize = document()->pageSize();
    if (atTop)
        document()->setPageSize(QSizeF(0, 0));
    bool replaced = true;
    for (int i = 0; i < count && !m_pendingTables.isEmpty(); ++i)
        replaced = ReplaceSection(m_pendingTables.takeFirst()) && replaced;
    if (atTop)
        document()->setPageSize(pageSize);
    if (!replaced)
        Render(false);
    if (m_pendingTables.isEmpty())
        emit PageCompleted();
}

bool CLMView::ReplaceSection(const QString& name) {
    // A table the template shows twice is shown anew whole.
    const auto table = m_doc->GetTables().find(name);
    if (table == m_doc->GetTables().end() || TemplateTables(m_template).count(name) != 1)
        return false;
    QTextDocument* page = document();
    const QTextBlock block = SectionBlock(page, name);
    if (!block.isValid())
        return false;
    // The section: its paragraph, and the table of rows right after it when it shows one.
    const int from = block.position();
    const int to = from + block.length() - 1;
    const QTextBlock next = block.next();
    QTextTable* rows = next.isValid() ? QTextCursor(next).currentTable() : nullptr;
    if (rows && rows->firstPosition() != next.position())
        rows = nullptr;

    QTextCursor cursor(page);
    cursor.beginEditBlock();
    // A table goes with the start of the block after it, so that block gets its format back. The
    // result is the document that the whole page read anew would give.
    int afterFromEnd = -1;
    QTextBlockFormat afterFormat;
    if (rows) {
        const int end = rows->lastPosition() + 1;
        afterFormat = page->findBlock(end).blockFormat();
        afterFromEnd = page->characterCount() - end;
        cursor.setPosition(rows->firstPosition() - 1);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    const int nextFromEnd = !rows && next.isValid() ? page->characterCount() - next.position() : -1;
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertHtml(TableSectionHtml(name, table->second, m_shownPages));
    if (afterFromEnd >= 0) {
        QTextCursor after(page);
        after.setPosition(page->characterCount() - afterFromEnd);
        after.setBlockFormat(afterFormat);
    }
    cursor.endEditBlock();
    // Read whole, a table whose last cell is empty has the next paragraph right after it; put into
    // a paragraph of its own it gets an empty block there.
    if (nextFromEnd >= 0) {
        const QTextBlock following = page->findBlock(page->characterCount() - nextFromEnd);
        const QTextBlock empty = following.previous();
        const QTextBlock lastCell = empty.previous();
        if (empty.length() == 1 && !QTextCursor(empty).currentTable() && lastCell.isValid() &&
            lastCell.length() == 1 && QTextCursor(lastCell).currentTable()) {
            const QTextBlockFormat format = following.blockFormat();
            QTextCursor stray(page);
            stray.beginEditBlock();
            stray.setPosition(empty.position());
            stray.setPosition(following.position(), QTextCursor::KeepAnchor);
            stray.removeSelectedText();
            stray.setBlockFormat(format);
            stray.endEditBlock();
        }
    }
    return true;
}

void CLMView::ShowTablePage(const QString& name, int page) {
    CompletePage();
    m_shownPages[name] = page;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!ReplaceSection(name))
        Render(false);
    QApplication::restoreOverrideCursor();
    scrollToAnchor(name);
}

void CLMView::OnAnchorClicked(const QUrl& link) {
    QString name;
    int page = 0;
    if (ParsePageLink(link.toString(), name, page)) {
        ShowTablePage(name, page);
    } else if (link.isRelative() && link.hasFragment()) {
        // A section further down is where it stays only once the tables above it are in.
        CompletePage();
        scrollToAnchor(link.fragment());
    }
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
