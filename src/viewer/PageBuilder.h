// Turns an image's table files into the HTML that lumetta's view shows and prints.

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <set>

// Placeholders in the page template are "<!--table:Name-->", Name being a table file without ".txt".
// A rich-text table of many thousand rows takes seconds to lay out, so long tables are shown a
// page of rows at a time, and the two largest are only rendered once their section is opened.
constexpr int kRowsPerPage = 250;

// shownPages: the page of rows shown per table; a large table without an entry stays closed, as
// does every table named in closed.
QString BuildTablesPage(const QString& pageTemplate, const std::map<QString, QByteArray>& tables,
                        const std::map<QString, int>& shownPages, const std::set<QString>& closed = {});

// What BuildTablesPage puts in the place of one table's placeholder.
QString TableSectionHtml(const QString& name, const QByteArray& content,
                         const std::map<QString, int>& shownPages, bool closed = false);

// The table rows that section shows: none while it is closed.
qsizetype TableSectionRows(const QString& name, const QByteArray& content,
                           const std::map<QString, int>& shownPages);

// The names of the template's placeholders, in the order of the page.
QStringList TemplateTables(const QString& pageTemplate);

// The page as printed: every table whole, cut into documents of at most rowsPerPart table rows so
// that none has to lay out a whole long table. Each part is printed from a new page.
QStringList BuildPrintParts(const QString& pageTemplate, const std::map<QString, QByteArray>& tables,
                            int rowsPerPart);

// Tables the page renders only on demand.
bool IsLargeTable(const QString& name);

// The link that shows a page of a table's rows, and its reading (false for other links).
QString PageLink(const QString& name, int page);
bool ParsePageLink(const QString& link, QString& name, int& page);
