#include "PageBuilder.h"

#include "Text1252.h"

#include <QList>
#include <QStringList>
#include <algorithm>

namespace {
QList<QByteArray> SplitLines(const QByteArray& content) {
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

QString Cell(const QByteArray& field) {
    return DecodeText1252(field).toHtmlEscaped();
}

QString TableHtml(const QString& name, const QByteArray& content, int page) {
    const QList<QByteArray> lines = SplitLines(content);
    if (lines.isEmpty())
        return {};
    const qsizetype rows = lines.size() - 1;
    const int lastPage = rows == 0 ? 0 : int((rows - 1) / kRowsPerPage);
    page = std::clamp(page, 0, lastPage);
    const qsizetype first = qsizetype(page) * kRowsPerPage;
    const qsizetype end = std::min<qsizetype>(rows, first + kRowsPerPage);

    QString html;
    if (lastPage > 0) {
        html += QStringLiteral("<p>Rows %1 to %2 of %3.").arg(first + 1).arg(end).arg(rows);
        const std::pair<const char*, int> links[] = {
            {"First", 0}, {"Previous", page - 1}, {"Next", page + 1}, {"Last", lastPage}};
        for (const auto& [text, target] : links) {
            if (target >= 0 && target <= lastPage && target != page)
                html +=
                    QStringLiteral(" <a href=\"%1\">%2</a>").arg(PageLink(name, target), QLatin1String(text));
        }
        html += QStringLiteral("</p>\n");
    }
    QList<bool> numeric;
    html += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"white-space: pre\">\n<tr>");
    for (QByteArray column : lines.front().split('|')) {
        const bool isInt = column.endsWith(":INT");
        if (isInt)
            column.chop(4);
        numeric.append(isInt);
        html += (isInt ? QStringLiteral("<th align=\"right\">") : QStringLiteral("<th align=\"left\">")) +
                Cell(column) + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr>\n");
    for (qsizetype i = first + 1; i <= end; ++i) {
        html += QStringLiteral("<tr>");
        const QList<QByteArray> fields = lines[i].split('|');
        for (qsizetype f = 0; f < fields.size(); ++f) {
            const bool isInt = f < numeric.size() && numeric[f];
            html += (isInt ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                    Cell(fields[f]) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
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
    return QStringLiteral("lumetta:page/%1/%2").arg(name).arg(page);
}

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

QString BuildTablesPage(const QString& pageTemplate, const std::map<QString, QByteArray>& tables,
                        const std::map<QString, int>& shownPages) {
    const QString open = QStringLiteral("<!--table:");
    const QString close = QStringLiteral("-->");
    QString page;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = pageTemplate.indexOf(open, from);
        const qsizetype end = at < 0 ? -1 : pageTemplate.indexOf(close, at + open.size());
        if (end < 0) {
            page += QStringView(pageTemplate).mid(from);
            return page;
        }
        page += QStringView(pageTemplate).mid(from, at - from);
        const QString name = pageTemplate.mid(at + open.size(), end - at - open.size()).trimmed();
        const auto table = tables.find(name);
        const auto shown = shownPages.find(name);
        if (table != tables.end()) {
            if (name == QLatin1String("System")) {
                page += PairsHtml(table->second);
            } else if (IsLargeTable(name) && shown == shownPages.end()) {
                const qsizetype rows = std::max<qsizetype>(0, SplitLines(table->second).size() - 1);
                page += QStringLiteral("<p>%1 rows. <a href=\"%2\">Show the table</a></p>\n")
                            .arg(rows)
                            .arg(PageLink(name, 0));
            } else {
                page += TableHtml(name, table->second, shown == shownPages.end() ? 0 : shown->second);
            }
        }
        from = end + close.size();
    }
}
