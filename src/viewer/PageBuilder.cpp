// The HTML of an image's page: the template's placeholders filled with tables, every cell escaped
// (the text comes from a controller), long tables shown a page of rows at a time but printed whole.

#include "PageBuilder.h"

#include "Text1252.h"

#include <QList>
#include <QStringList>
#include <algorithm>

namespace {
// The number of lines, as SplitLines would give them, without making them.
qsizetype CountLines(const QByteArray& content) {
    if (content.isEmpty())
        return 0;
    // A last line without a line break still counts: "a\nb" and "a\nb\n" are both two lines.
    const qsizetype breaks = content.count('\n');
    return content.endsWith('\n') ? breaks : breaks + 1;
}

// Line 0 (the header) and lines [first, end] of the content, as SplitLines gives them; a long
// table is cut into pages, and making every line of it for one page would cost more than the page.
QList<QByteArray> PageLines(const QByteArray& content, qsizetype first, qsizetype end) {
    QList<QByteArray> lines;
    qsizetype from = 0;
    // Stops after line end, so the rest of a long table is not read. The caller has to keep end
    // within the lines CountLines found: past a closing line break the loop would add an empty
    // line.
    for (qsizetype line = 0; line <= end && from <= content.size(); ++line) {
        qsizetype to = content.indexOf('\n', from);
        if (to < 0)
            to = content.size();
        if (line == 0 || line >= first) {
            QByteArray text = content.mid(from, to - from);
            if (text.endsWith('\r'))
                text.chop(1);
            lines.append(text);
        }
        from = to + 1;
    }
    return lines;
}

QList<QByteArray> SplitLines(const QByteArray& content) {
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // The split leaves an empty piece after a closing line break. Dropping it also turns empty
    // content into no lines, which matches CountLines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

QString Cell(const QByteArray& field) {
    return DecodeText1252(field).toHtmlEscaped();
}

// Rows [first, end) of a table as one HTML table. headerRepeats marks the header row so that a
// printed table repeats it on every page.
QString RowsHtml(const QList<QByteArray>& lines, qsizetype first, qsizetype end, bool headerRepeats) {
    // Filled from the header and then looked up by column position for the rows below. The header
    // is read without a check, so callers must pass at least one line.
    QList<bool> numeric;
    QString html = QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"white-space: pre\">\n");
    html += headerRepeats ? QStringLiteral("<thead><tr>") : QStringLiteral("<tr>");
    for (QByteArray column : lines.front().split('|')) {
        // The ":INT" ending marks a number column: it is cut from the heading, and the column is
        // aligned right, so "Day:INT" shows as "Day".
        const bool isInt = column.endsWith(":INT");
        if (isInt)
            column.chop(4);
        numeric.append(isInt);
        html += (isInt ? QStringLiteral("<th align=\"right\">") : QStringLiteral("<th align=\"left\">")) +
                Cell(column) + QStringLiteral("</th>");
    }
    html += headerRepeats ? QStringLiteral("</tr></thead>\n") : QStringLiteral("</tr>\n");
    for (qsizetype i = first + 1; i <= end; ++i) {
        html += QStringLiteral("<tr>");
        const QList<QByteArray> fields = lines[i].split('|');
        for (qsizetype f = 0; f < fields.size(); ++f) {
            // A row may have more fields than the header; the extra ones are aligned left.
            const bool isInt = f < numeric.size() && numeric[f];
            html += (isInt ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                    Cell(fields[f]) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

QString TableHtml(const QString& name, const QByteArray& content, int page) {
    const qsizetype lineCount = CountLines(content);
    if (lineCount == 0)
        return {};
    const qsizetype rows = lineCount - 1;
    // Subtracting 1 first keeps a full page from opening an empty one after it: 250 rows end on
    // page 0, 251 on page 1.
    const int lastPage = rows == 0 ? 0 : int((rows - 1) / kRowsPerPage);
    // A page number from an old link or from a longer table lands on the nearest page there is.
    // With 601 rows, page 9 becomes page 2, which shows rows 501 to 601.
    page = std::clamp(page, 0, lastPage);
    const qsizetype first = qsizetype(page) * kRowsPerPage;
    const qsizetype end = std::min<qsizetype>(rows, first + kRowsPerPage);

    QString html;
    if (lastPage > 0) {
        html += QStringLiteral("<p>Rows %1 to %2 of %3.").arg(first + 1).arg(end).arg(rows);
        const std::pair<const char*, int> links[] = {
            {"First", 0}, {"Previous", page - 1}, {"Next", page + 1}, {"Last", lastPage}};
        for (const auto& [text, target] : links) {
            // Links out of range or to the page already shown are left out: on page 0 only Next
            // and Last remain.
            if (target >= 0 && target <= lastPage && target != page)
                html +=
                    QStringLiteral(" <a href=\"%1\">%2</a>").arg(PageLink(name, target), QLatin1String(text));
        }
        html += QStringLiteral("</p>\n");
    }
    // The header and the page's rows: line 0, then lines first + 1 to end.
    const QList<QByteArray> lines = PageLines(content, first + 1, end);
    // The list holds just the header and this page's rows, so they are counted from 0 again here.
    return html + RowsHtml(lines, 0, lines.size() - 1, false);
}

// System.txt holds its names on one line and its values on the next: shown as pairs.
QString PairsHtml(const QByteArray& content) {
    const QList<QByteArray> lines = SplitLines(content);
    if (lines.isEmpty())
        return {};
    const QList<QByteArray> names = lines.front().split('|');
    const QList<QByteArray> values = lines.size() > 1 ? lines[1].split('|') : QList<QByteArray>();
    QString html = QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"white-space: pre\">\n");
    // The names decide the number of rows: a name without a value gets an empty cell, and surplus
    // values are not shown.
    for (qsizetype i = 0; i < names.size(); ++i) {
        html += QStringLiteral("<tr><th align=\"left\">") + Cell(names[i]) + QStringLiteral("</th><td>") +
                (i < values.size() ? Cell(values[i]) : QString()) + QStringLiteral("</td></tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}
} // namespace

bool IsLargeTable(const QString& name) {
    return name == QLatin1String("Cards") || name == QLatin1String("Transmitters");
}

QString PageLink(const QString& name, int page) {
    // ParsePageLink reads this form back, so the two must change together.
    return QStringLiteral("lumetta:page/%1/%2").arg(name).arg(page);
}

// "lumetta:page/Cards/3" gives "Cards" and 3. With another prefix, name and page are left
// untouched; after the prefix they are set even when the result is false. The number is not
// checked against the table, since TableHtml brings it into range.
bool ParsePageLink(const QString& link, QString& name, int& page) {
    const QString prefix = QStringLiteral("lumetta:page/");
    if (!link.startsWith(prefix))
        return false;
    const QStringList parts = link.mid(prefix.size()).split(u'/');
    bool ok = false;
    page = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
    name = parts.value(0);
    return ok && !name.isEmpty();
}

namespace {
// Calls text for the template between placeholders and table for each placeholder's name.
template <typename Text, typename Table>
void WalkTemplate(const QString& pageTemplate, Text text, Table table) {
    const QString open = QStringLiteral("<!--table:");
    const QString close = QStringLiteral("-->");
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = pageTemplate.indexOf(open, from);
        const qsizetype end = at < 0 ? -1 : pageTemplate.indexOf(close, at + open.size());
        // A placeholder that is never closed is passed on as plain text with all that follows it.
        if (end < 0) {
            text(QStringView(pageTemplate).mid(from));
            return;
        }
        text(QStringView(pageTemplate).mid(from, at - from));
        // Trimming lets the template write spaces around the name.
        table(pageTemplate.mid(at + open.size(), end - at - open.size()).trimmed());
        from = end + close.size();
    }
}
} // namespace

QString TableSectionHtml(const QString& name, const QByteArray& content,
                         const std::map<QString, int>& shownPages, bool closed) {
    // Comes before the test for closed, so this table is always shown whole.
    if (name == QLatin1String("System"))
        return PairsHtml(content);
    const auto shown = shownPages.find(name);
    // A missing entry means two things: a large table stays a link, a small one opens at page 0.
    // The link asks for page 0 by name.
    if (closed || (IsLargeTable(name) && shown == shownPages.end())) {
        const qsizetype rows = std::max<qsizetype>(0, CountLines(content) - 1);
        return QStringLiteral("<p>%1 rows. <a href=\"%2\">Show the table</a></p>\n")
            .arg(rows)
            .arg(PageLink(name, 0));
    }
    return TableHtml(name, content, shown == shownPages.end() ? 0 : shown->second);
}

qsizetype TableSectionRows(const QString& name, const QByteArray& content,
                           const std::map<QString, int>& shownPages) {
    const auto shown = shownPages.find(name);
    if (name == QLatin1String("System") || (IsLargeTable(name) && shown == shownPages.end()))
        return 0;
    const qsizetype rows = std::max<qsizetype>(0, CountLines(content) - 1);
    // The same page arithmetic as in TableHtml, and it has to stay so for the count to match what
    // is shown: page 2 of 601 rows gives 101.
    const qsizetype lastPage = rows == 0 ? 0 : (rows - 1) / kRowsPerPage;
    const qsizetype page = std::clamp<qsizetype>(shown == shownPages.end() ? 0 : shown->second, 0, lastPage);
    return std::min<qsizetype>(kRowsPerPage, rows - page * kRowsPerPage);
}

QStringList TemplateTables(const QString& pageTemplate) {
    QStringList names;
    WalkTemplate(
        pageTemplate, [](QStringView) {}, [&names](const QString& name) { names.append(name); });
    return names;
}

QString BuildTablesPage(const QString& pageTemplate, const std::map<QString, QByteArray>& tables,
                        const std::map<QString, int>& shownPages, const std::set<QString>& closed) {
    QString page;
    WalkTemplate(
        pageTemplate, [&](QStringView text) { page += text; },
        [&](const QString& name) {
            const auto table = tables.find(name);
            // A placeholder whose table is not in the map leaves nothing behind, while the text
            // around it stays.
            if (table != tables.end())
                page += TableSectionHtml(name, table->second, shownPages, closed.count(name) > 0);
        });
    return page;
}

QStringList BuildPrintParts(const QString& pageTemplate, const std::map<QString, QByteArray>& tables,
                            int rowsPerPart) {
    QStringList parts;
    QString part;
    // Runs on from table to table, so short tables share a part. With 500 rows per part, tables of
    // 300 and 450 rows give one part with 300 + 200 rows and one with the other 250.
    qsizetype rowsInPart = 0;
    WalkTemplate(
        pageTemplate, [&](QStringView text) { part += text; },
        [&](const QString& name) {
            const auto table = tables.find(name);
            if (table == tables.end())
                return;
            // The rows of this table are not counted towards the part.
            if (name == QLatin1String("System")) {
                part += PairsHtml(table->second);
                return;
            }
            const QList<QByteArray> lines = SplitLines(table->second);
            if (lines.isEmpty())
                return;
            const qsizetype rows = lines.size() - 1;
            qsizetype first = 0;
            // The body runs at least once so that a table without rows still prints its header.
            do {
                // rowsPerPart must be at least 1: with 0, no rows would be taken and the loop
                // would not end. A full part is put away at once below, so there is room for at
                // least one row here.
                const qsizetype take = std::min<qsizetype>(rows - first, rowsPerPart - rowsInPart);
                part += RowsHtml(lines, first, first + take, true);
                first += take;
                rowsInPart += take;
                if (rowsInPart >= rowsPerPart) {
                    parts.append(std::move(part));
                    // A moved-from string has no promised content, so it is emptied before the
                    // next part begins.
                    part.clear();
                    rowsInPart = 0;
                }
            } while (first < rows);
        });
    // Keeps the text after the last full part, and gives the caller at least one part even for an
    // empty template.
    if (!part.isEmpty() || parts.isEmpty())
        parts.append(part);
    return parts;
}
