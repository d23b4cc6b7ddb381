#include "PageBuilder.h"

#include <gtest/gtest.h>

TEST(PageBuilder, LongTablesShowAPageOfRowsAndLargeOnesWaitUntilOpened) {
    QByteArray content = "ID:INT|Name\r\n";
    for (int i = 1; i <= 4500; ++i)
        content += QByteArray::number(i) + "|<n&" + QByteArray::number(i) + ">\r\n";
    const std::map<QString, QByteArray> tables = {{QStringLiteral("Eventlog"), content},
                                                  {QStringLiteral("Cards"), content}};
    const QString page = QStringLiteral("<p>a</p><!--table:Eventlog--><p>b</p><!--table:Cards--><p>c</p>");

    const QString closed = BuildTablesPage(page, tables, {});
    EXPECT_TRUE(closed.startsWith(
        QStringLiteral("<p>a</p><p>Rows 1 to 2000 of 4500. <a href=\"lumetta:page/Eventlog/1\">"
                       "Next</a> <a href=\"lumetta:page/Eventlog/2\">Last</a></p>")));
    EXPECT_TRUE(closed.contains(QStringLiteral("<th align=\"right\">ID</th><th align=\"left\">Name</th>")));
    EXPECT_TRUE(closed.contains(QStringLiteral("<td align=\"right\">2000</td><td>&lt;n&amp;2000&gt;</td>")));
    EXPECT_FALSE(closed.contains(QStringLiteral(">2001<")));
    EXPECT_TRUE(closed.endsWith(QStringLiteral(
        "<p>b</p><p>4500 rows. <a href=\"lumetta:page/Cards/0\">Show the table</a></p>\n<p>c</p>")));

    const QString opened =
        BuildTablesPage(page, tables, {{QStringLiteral("Eventlog"), 2}, {QStringLiteral("Cards"), 99}});
    EXPECT_TRUE(opened.contains(
        QStringLiteral("<p>Rows 4001 to 4500 of 4500. <a href=\"lumetta:page/Eventlog/0\">First</a> "
                       "<a href=\"lumetta:page/Eventlog/1\">Previous</a></p>")));
    EXPECT_FALSE(opened.contains(QStringLiteral(">4000<")));
    EXPECT_EQ(opened.count(QStringLiteral("<td align=\"right\">4500</td>")), 2)
        << "a page past the end shows the last";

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
    const QString page =
        QStringLiteral("<p>a</p><!--table:Relays--><p>b</p><!--table:Cards--><p>c</p><!--table:None-->");

    const QStringList parts = BuildPrintParts(page, tables, 1000);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(parts[0].startsWith(QStringLiteral("<p>a</p><table")));
    EXPECT_TRUE(parts[0].contains(QStringLiteral("<td align=\"right\">5</td>")));
    EXPECT_TRUE(parts[2].endsWith(QStringLiteral("</table>\n<p>c</p>")));
    const QString all = parts.join(QString());
    for (int i = 1; i <= 2500; ++i)
        ASSERT_EQ(all.count(QStringLiteral(">n%1<").arg(i)), 1) << i;
    for (const QString& part : parts) {
        EXPECT_EQ(part.count(QStringLiteral("<thead><tr><th align=\"right\">ID</th>")), 1);
        EXPECT_LE(part.count(QStringLiteral("<tr><td")), 1000);
    }
}
