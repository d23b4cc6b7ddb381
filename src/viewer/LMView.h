// The view of one opened memory image: the page template filled with its tables.

#pragma once

#include <QTextBrowser>
#include <map>

class CLMDoc;
class QPrinter;

// Shows the page template filled with the document's tables; holds no data of its own.
class CLMView : public QTextBrowser {
    Q_OBJECT
public:
    CLMView(const CLMDoc* doc, QString pagePath, QWidget* parent = nullptr);

    // Fills the page for the document.
    void OnInitialUpdate();
    void Print(QPrinter* printer) const;
    // Shows a page of a table's rows (opening a large table's section) and moves to it.
    void ShowTablePage(const QString& name, int page);

private:
    void OnAnchorClicked(const QUrl& link);
    void Render();

    const CLMDoc* m_doc;
    QString m_pagePath;
    QString m_template;
    std::map<QString, int> m_shownPages;
};
