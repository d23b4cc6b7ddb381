#include "LMView.h"

#include "LMDoc.h"
#include "PageBuilder.h"
#include "Resources.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>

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
    document()->print(printer);
}
