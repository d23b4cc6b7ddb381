// The system report: its text against a golden copy, underlines and page breaks, every section for
// many controllers, and controllers whose image cannot be read.
#include "ReportFixture.h"

#include <QRegularExpression>

namespace {

// The offsets of the report's page starts through the document's own page operations.
std::vector<int> PageStarts(CCVDoc& doc) {
    std::vector<int> starts;
    for (int page = 1; page <= doc.ReportPageBreaks(10, 0, 0); ++page)
        starts.push_back(doc.ReportPageBreaks(9, 0, page));
    return starts;
}

TEST_F(ReportTest, ReportTextIsTheGoldenText) {
    m_doc.BuildSystemReport();
    const QString golden =
        QString::fromUtf8(ReadWholeFile(QStringLiteral(TEST_DATA_DIR "/system_report.txt")));
    if (m_doc.m_strReport != golden) {
        QFile out(QStringLiteral(CORVANE_BINARY_DIR "/system_report.actual.txt"));
        if (out.open(QIODevice::WriteOnly))
            out.write(m_doc.m_strReport.toUtf8());
    }
    EXPECT_EQ(m_doc.m_strReport.toStdString(), golden.toStdString());
    for (const char* secret : {"246813", "netsecret", "4321", "8765", "opsecret", "guestpw"})
        EXPECT_FALSE(m_doc.m_strReport.contains(QLatin1String(secret))) << secret;
}

TEST_F(ReportTest, UnderlinesAndPagesOfTheReport) {
    m_doc.BuildSystemReport();
    const QString& text = m_doc.m_strReport;
    // 12 ranges of the installation-wide part, one per network and one per controller.
    ASSERT_EQ(m_doc.m_anUnderlineStart.size(), 16u);
    ASSERT_EQ(m_doc.m_anUnderlineEnd.size(), 16u);
    const std::vector<QString> expected = {"Networks/Nodes/Doors [NETWORK-CONTROLLER-CHANNEL]\n",
                                           "Validation Groups\n",
                                           "System Operators\n",
                                           "Cardholder Custom Field Labels\n",
                                           "Time Zones\n",
                                           "Door Schedules",
                                           "Telephone Entry\n",
                                           "Brightfob Transmitters\n",
                                           "Time and Calendar\n",
                                           "\nDownlight Control Time\n",
                                           "Global Button Schedule\n",
                                           "Facility/Site Codes\n",
                                           "Setting for network: [A] Main Site",
                                           "Settings for TK/II: [A1]  Lobby",
                                           "Setting for network: [B] Network B",
                                           "Settings for TK/II: [B3]  Garage"};
    for (size_t i = 0; i < expected.size(); ++i) {
        const int start = m_doc.m_anUnderlineStart[i];
        EXPECT_EQ(text.mid(start, m_doc.m_anUnderlineEnd[i] - start), expected[i]) << i;
        // Op 4 answers 1 exactly at a range's first character.
        EXPECT_EQ(m_doc.ReportUnderline(4, nullptr, start, 1), 1);
        EXPECT_EQ(m_doc.ReportUnderline(4, nullptr, start + 1, 1), 0);
    }

    // Installation-wide pages after sections 2, 5, 6, 8 and 11; a network part shares the page of
    // the controller part after it; each controller part ends a page; each page after a mark begins
    // with the line feed appended after it, and the last holds only that line feed.
    const std::vector<int> starts = PageStarts(m_doc);
    const auto at = [&](const char* heading) { return int(text.indexOf(QLatin1String(heading))); };
    const std::vector<int> expectedStarts = {0,
                                             at("\nSystem Operators"),
                                             at("\nDoor Schedules"),
                                             at("\nTelephone Entry"),
                                             at("\nTime and Calendar"),
                                             at("\nSetting for network: [A]"),
                                             at("\nSetting for network: [B]"),
                                             int(text.size()) - 1};
    EXPECT_EQ(starts, expectedStarts);
    EXPECT_EQ(m_doc.ReportPageBreaks(9, 0, 99), int(text.size()));
    EXPECT_EQ(m_doc.ReportPageBreaks(7, int(text.size()), 0), 1);
    EXPECT_EQ(m_doc.ReportPageBreaks(7, int(text.size()) - 1, 0), 0);
    EXPECT_EQ(m_doc.ReportPageBreaks(6, 0, 2), 0);
    const int secondPage = starts[2] - starts[1];
    EXPECT_EQ(m_doc.ReportPageBreaks(6, secondPage, 2), 1);
    EXPECT_EQ(m_doc.ReportPageBreaks(6, secondPage - 1, 2), 0);
    for (int page = 1; page <= m_doc.ReportPageBreaks(10, 0, 0); ++page) {
        const int end = m_doc.ReportPageBreaks(9, 0, page + 1);
        EXPECT_LE(text.mid(starts[size_t(page - 1)], end - starts[size_t(page - 1)]).count(u'\n'), 66)
            << page;
    }
}

TEST_F(DocumentTest, PageBreaksOfLongSections) {
    struct Case {
        int lines;
        std::vector<int> breaksAtLineFeed; // page starts inside the text, by line feed number
    };
    const Case cases[] = {{10, {}},    {65, {}},         {66, {66}},
                          {130, {66}}, {132, {66, 132}}, {200, {66, 132, 198}}};
    for (const Case& c : cases) {
        QString text;
        std::vector<int> lineFeeds;
        for (int i = 0; i < c.lines; ++i) {
            text += QStringLiteral("line %1").arg(i + 1);
            lineFeeds.push_back(int(text.size()));
            text += u'\n';
        }
        m_doc.m_strReport = text;
        EXPECT_EQ(m_doc.ReportPageBreaks(0, 0, 0), 1);
        EXPECT_EQ(m_doc.ReportPageBreaks(10, 0, 0), 0);
        EXPECT_EQ(m_doc.ReportPageBreaks(5, 0, 0), 1);
        std::vector<int> expected = {0};
        for (int n : c.breaksAtLineFeed)
            expected.push_back(lineFeeds[size_t(n - 1)]);
        // A break on the very last line feed leaves it a page of its own, ending at the text's end.
        if (expected.back() != int(text.size()))
            expected.push_back(int(text.size()));
        std::vector<int> table = PageStarts(m_doc);
        table.push_back(m_doc.ReportPageBreaks(9, 0, int(table.size()) + 1));
        EXPECT_EQ(table, expected) << c.lines;
        // A second mark with no new text adds no empty page.
        const int pages = m_doc.ReportPageBreaks(10, 0, 0);
        m_doc.ReportPageBreaks(5, 0, 0);
        EXPECT_EQ(m_doc.ReportPageBreaks(10, 0, 0), pages);
    }
    m_doc.m_strReport.clear();
}

TEST_F(ReportTest, SixtyFourControllersGiveEverySection) {
    // Eight active networks of eight controllers each: more pages than 73 entries and every part.
    CSetTKNetworks& networks = g_setTKNetworks;
    for (uint8_t net = 3; net <= 8; ++net) {
        networks.AddNew();
        networks.m_NodeID = net;
        networks.m_Net = net;
        networks.m_NodeName = QStringLiteral("Tower %1").arg(net);
        networks.m_Active = true;
        networks.Update();
    }
    networks.Requery();
    for (networks.MoveFirst(); !networks.IsEOF(); networks.MoveNext()) {
        networks.Edit();
        networks.m_Active = true;
        networks.Update();
    }
    for (uint8_t net = 1; net <= 8; ++net) {
        for (uint8_t node = 1; node <= 8; ++node) {
            if ((net == 1 && node == 1) || (net == 2 && node == 3))
                continue;
            AddController(net, node, QStringLiteral("Door %1-%2").arg(net).arg(node), {});
        }
    }
    // A 65th controller row on a network: the report stops after 64 controller parts.
    AddController(8, 9, QStringLiteral("Extra"), {});

    m_doc.BuildSystemReport();
    const QString& text = m_doc.m_strReport;
    EXPECT_EQ(text.count(QLatin1String("Settings for TK/II: ")), 64);
    EXPECT_FALSE(text.contains(QLatin1String("Settings for TK/II: [H9]")));
    EXPECT_TRUE(text.contains(QLatin1String("Settings for TK/II: [H8]  Door 8-8")));
    EXPECT_EQ(text.count(QLatin1String("Setting for network: ")), 8);
    EXPECT_EQ(m_doc.m_anUnderlineStart.size(), size_t(12 + 8 + 64));
    EXPECT_GT(m_doc.ReportPageBreaks(10, 0, 0), 73);
    EXPECT_TRUE(text.endsWith(QLatin1String("Name\n\n")));
    // The first section lists all 65 controllers with their channels.
    EXPECT_TRUE(text.contains(QLatin1String("       [H9]  Extra\n            [H9A] \n")));
    for (const char* secret : {"4321", "8765"})
        EXPECT_FALSE(text.contains(QLatin1String(secret)));
}

TEST_F(ReportTest, DoorScheduleOfThirteenChannelsWrapsAfterTwelve) {
    CSetTarviks2& set = g_setTarviks2;
    for (uint8_t node = 4; node <= 7; ++node)
        AddControllerRow(set, {.nodeId = 1, .net = 1, .node = node, .doorSchedules = {4, 4, 4, 4}});
    // Schedule 3 on the four channels of A4-A7 (16), then schedule 3 on none else.
    m_doc.BuildSystemReport();
    const QString& text = m_doc.m_strReport;
    const QString expected =
        QStringLiteral("\nDS[03] [A4A] [A4B] [A4C] [A4D] [A5A] [A5B] [A5C] [A5D] [A6A] [A6B] [A6C] [A6D]\n"
                       "        [A7A] [A7B] [A7C] [A7D]\nDS[04]");
    EXPECT_TRUE(text.contains(expected)) << text.toStdString();
}

TEST_F(DocumentTest, ReportWithoutControllers) {
    ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Empty Site"))));
    m_doc.BuildSystemReport();
    const QString& text = m_doc.m_strReport;
    EXPECT_EQ(text.count(QLatin1String("Setting for network: ")), 8);
    EXPECT_EQ(text.count(QLatin1String("Not enabled\n")), 8);
    EXPECT_FALSE(text.contains(QLatin1String("Settings for TK/II")));
    EXPECT_EQ(m_doc.m_anUnderlineStart.size(), size_t(12 + 8));
    // The eight network parts (80 lines) share pages: one break inside them, then the end.
    const int firstNetwork = int(text.indexOf(QLatin1String("\nSetting for network: [A]")));
    std::vector<int> tail;
    for (int page = 1; page <= m_doc.ReportPageBreaks(10, 0, 0) + 1; ++page) {
        const int start = m_doc.ReportPageBreaks(9, 0, page);
        if (start >= firstNetwork)
            tail.push_back(start);
    }
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_EQ(tail[0], firstNetwork);
    EXPECT_EQ(text.mid(tail[0], tail[1] - tail[0]).count(u'\n'), 65);
    EXPECT_EQ(tail[2], int(text.size()));
    EXPECT_TRUE(text.startsWith(QLatin1String("Networks/Nodes/Doors [NETWORK-CONTROLLER-CHANNEL]\n"
                                              "[A]   Not enabled\n[B]   Not enabled\n")));
}

TEST_F(DocumentTest, NoReportWithoutAnOpenInstallation) {
    m_doc.m_strReport = QStringLiteral("old\n");
    m_doc.BuildSystemReport();
    EXPECT_TRUE(m_doc.m_strReport.isEmpty());
    EXPECT_EQ(m_doc.ReportPageBreaks(10, 0, 0), 0);
    EXPECT_TRUE(m_doc.m_anUnderlineStart.empty());
}

TEST_F(ReportTest, ControllerWhoseImageCannotBeReadIsLeftOut) {
    ASSERT_TRUE(QFile::remove(m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Tarvik11.dat"))));
    m_doc.BuildSystemReport();
    const QString& text = m_doc.m_strReport;
    EXPECT_FALSE(text.contains(QLatin1String("Settings for TK/II: [A1]")));
    EXPECT_TRUE(text.contains(QLatin1String("Settings for TK/II: [B3]  Garage")));
    // Still listed with its channels in the first section.
    EXPECT_TRUE(text.contains(QLatin1String("       [A1]  Lobby\n")));
}

} // namespace
