// The pages lumetta shows and prints: long tables shown a page at a time, and printed parts that
// hold every row once with the header in each.
#include "PageBuilder.h"

#include <gtest/gtest.h>

TEST(PageBuilder, LongTablesShowAPageOfRowsAndLargeOnesWaitUntilOpened) {
    // Two whole pages of rows and a quarter of one.
    const int total = 2 * kRowsPerPage + kRowsPerPage / 4;
    // The first line names the columns. INT after the colon is a type: it aligns the column right
    // and does not show in the heading.
    QByteArray content = "ID:INT|Name\r\n";
    for (int i = 1; i <= total; ++i)
        content += QByteArray::number(i) + "|<n&" + QByteArray::number(i) + ">\r\n";
    const std::map<QString, QByteArray> tables = {{QStringLiteral("Eventlog"), content},
                                                  {QStringLiteral("Cards"), content}};
    const QString page = QStringLiteral("<p>a</p><!--table:Eventlog--><p>b</p><!--table:Cards--><p>c</p>");
    const QString n = QString::number(kRowsPerPage);
    const QString all = QString::number(total);

    // With no page asked for, Eventlog shows its first page while Cards, with just as many rows,
    // is only a link that opens page 0.
    const QString closed = BuildTablesPage(page, tables, {});
    EXPECT_TRUE(
        closed.startsWith(QStringLiteral("<p>a</p><p>Rows 1 to %1 of %2. <a href=\"lumetta:page/Eventlog/1\">"
                                         "Next</a> <a href=\"lumetta:page/Eventlog/2\">Last</a></p>")
                              .arg(n, all)));
    EXPECT_TRUE(closed.contains(QStringLiteral("<th align=\"right\">ID</th><th align=\"left\">Name</th>")));
    EXPECT_TRUE(closed.contains(QStringLiteral("<td align=\"right\">1</td><td>&lt;n&amp;1&gt;</td>")));
    EXPECT_TRUE(
        closed.contains(QStringLiteral("<td align=\"right\">%1</td><td>&lt;n&amp;%1&gt;</td>").arg(n)));
    EXPECT_FALSE(closed.contains(QStringLiteral(">%1<").arg(kRowsPerPage + 1)));
    EXPECT_TRUE(closed.endsWith(
        QStringLiteral(
            "<p>b</p><p>%1 rows. <a href=\"lumetta:page/Cards/0\">Show the table</a></p>\n<p>c</p>")
            .arg(all)));

    // 99 is past the end and is brought back to page 2, so both tables show the last row and its
    // cell is counted twice below.
    const QString opened =
        BuildTablesPage(page, tables, {{QStringLiteral("Eventlog"), 2}, {QStringLiteral("Cards"), 99}});
    EXPECT_TRUE(opened.contains(
        QStringLiteral("<p>Rows %1 to %2 of %2. <a href=\"lumetta:page/Eventlog/0\">First</a> "
                       "<a href=\"lumetta:page/Eventlog/1\">Previous</a></p>")
            .arg(2 * kRowsPerPage + 1)
            .arg(total)));
    EXPECT_FALSE(opened.contains(QStringLiteral(">%1<").arg(2 * kRowsPerPage)));
    EXPECT_TRUE(opened.contains(QStringLiteral(">%1<").arg(2 * kRowsPerPage + 1)));
    EXPECT_EQ(opened.count(QStringLiteral("<td align=\"right\">%1</td>").arg(all)), 2)
        << "a page past the end shows the last";

    // Takes apart the links that BuildTablesPage writes; an anchor within the page, or a page that
    // is not a number, is refused.
    QString name;
    int shown = -1;
    EXPECT_TRUE(ParsePageLink(QStringLiteral("lumetta:page/Cards/7"), name, shown));
    EXPECT_EQ(name, QStringLiteral("Cards"));
    EXPECT_EQ(shown, 7);
    EXPECT_FALSE(ParsePageLink(QStringLiteral("#Cards"), name, shown));
    EXPECT_FALSE(ParsePageLink(QStringLiteral("lumetta:page/Cards/x"), name, shown));
}

TEST(PageBuilder, PrintedPartsHoldEveryRowOnceWithTheHeaderInEach) {
    QByteArray content = "ID:INT|Name\r\n";
    for (int i = 1; i <= 2500; ++i)
        content += QByteArray::number(i) + "|n" + QByteArray::number(i) + "\r\n";
    const std::map<QString, QByteArray> tables = {{QStringLiteral("Cards"), content},
                                                  {QStringLiteral("Relays"), "Relay|Time:INT\r\nA|5\r\n"}};
    // The marker for None has no table in the map and must vanish: the last part ends with the
    // paragraph before it.
    const QString page =
        QStringLiteral("<p>a</p><!--table:Relays--><p>b</p><!--table:Cards--><p>c</p><!--table:None-->");

    // The limit of 1000 rows holds for a part and not for a table. There are 2501 rows with the
    // one of Relays, so the first part has room for at most 999 cards, and three parts are enough.
    const QStringList parts = BuildPrintParts(page, tables, 1000);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(parts[0].startsWith(QStringLiteral("<p>a</p><table")));
    EXPECT_TRUE(parts[0].contains(QStringLiteral("<td align=\"right\">5</td>")));
    EXPECT_TRUE(parts[2].endsWith(QStringLiteral("</table>\n<p>c</p>")));
    const QString all = parts.join(QString());
    // The brackets around the name matter: without them n1 would also be found in n10.
    for (int i = 1; i <= 2500; ++i)
        ASSERT_EQ(all.count(QStringLiteral(">n%1<").arg(i)), 1) << i;
    for (const QString& part : parts) {
        EXPECT_EQ(part.count(QStringLiteral("<thead><tr><th align=\"right\">ID</th>")), 1);
        EXPECT_LE(part.count(QStringLiteral("<tr><td")), 1000);
    }
}
