// The view of one opened memory image: the page template filled with its tables.

#pragma once

#include <QStringList>
#include <QTextBrowser>
#include <map>

class CLMDoc;
class QPrinter;

// Shows the page template filled with the document's tables; holds no data of its own. Long tables
// go into the page after it is first painted, one at a time, and showing another page of a table's
// rows replaces only that table: the rest of the page is neither read again nor laid out again.
class CLMView : public QTextBrowser {
    Q_OBJECT
public:
    CLMView(const CLMDoc* doc, QString pagePath, QWidget* parent = nullptr);

    // Fills the page for the document.
    void OnInitialUpdate();
    void Print(QPrinter* printer) const;
    // Shows a page of a table's rows (opening a large table's section) and moves to it.
    void ShowTablePage(const QString& name, int page);
    // Whether every table is in the page, and putting the rest in at once.
    bool IsPageComplete() const { return m_pendingTables.isEmpty(); }
    void CompletePage();

signals:
    void PageCompleted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnAnchorClicked(const QUrl& link);
    // The whole page; with deferLong the tables of many rows wait, closed, for FillNextTable.
    void Render(bool deferLong);
    void FillNextTable();
    // Puts up to count of the tables still waiting into the page.
    void FillTables(int count);
    // Replaces one table's section of the shown page; false when the page has none to replace.
    bool ReplaceSection(const QString& name);

    const CLMDoc* m_doc;
    QString m_pagePath;
    QString m_template;
    std::map<QString, int> m_shownPages;
    QStringList m_pendingTables;
    bool m_fillStarted = false;
};
