// The list reports: transmitters, entry codes, directory and cardholders with their media, column
// widths kept, printing, the system report's view, and the report right.
#include "InstallationRows.h"
#include "application/CVApp.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "support/ReportHelpers.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "support/ViewHostsScope.h"
#include "views/ListCtrlEx.h"
#include "views/MainFrame.h"
#include "views/MenuReports.h"
#include "views/RPListView.h"
#include "views/RPReportEditView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPageSize>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

class ListReportsTest : public DocumentTest {
protected:
    CScopedProgramViews m_programViews{CScopedProgramViews::KeepDocumentHost};
    void SetUp() override {
        DocumentTest::SetUp();
        m_frameHostScope = std::make_unique<CScopedHost<IDocumentHost>>(&m_frameHost);
        CClock::SetNow(QDateTime(QDate(2026, 12, 17), QTime(15, 4)));
        m_cvi = MakeInstallation(QStringLiteral("Harbour View"));
        ASSERT_TRUE(m_doc.OnOpenDocument(m_cvi));
        OpenFrame();
    }
    void TearDown() override {
        delete m_frame;
        // The reports leave sorts on the shared recordsets; the next test starts without them.
        for (CRecordset* set : std::initializer_list<CRecordset*>{
                 &g_setUsers2, &g_setEntryCodes, &g_setPhoneEntries2, &g_setCards, &g_setTransmitters}) {
            set->m_strSort.Clear();
            set->m_strFilter.Clear();
        }
        m_frameHostScope.reset();
        theApp.GetOperator() = COperator();
        CClock::SetNow(QDateTime());
        DocumentTest::TearDown();
    }

    void OpenFrame() {
        m_frame = new CMainFrame(&m_doc);
        m_frame->OnViewReports();
        m_menu = qobject_cast<CMenuReports*>(m_frame->GetPane(0, 0));
        ASSERT_NE(m_menu, nullptr);
    }

    void Click(int id) {
        auto* button = m_menu->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    CRPListView* List() const { return qobject_cast<CRPListView*>(m_frame->GetPane(0, 1)); }

    // Each list row as its texts joined by " | ", empty texts at the end left off.
    QStringList Rows() const {
        QStringList rows;
        const CListReportModel* model = List()->Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList texts;
            for (int c = 0; c < model->columnCount(); ++c)
                texts << model->Text(r, c);
            while (!texts.isEmpty() && texts.last().isEmpty())
                texts.removeLast();
            rows << texts.join(QStringLiteral(" | "));
        }
        return rows;
    }

    // Each list row as all seven texts joined by "|".
    QStringList Grid() const {
        QStringList rows;
        const CListReportModel* model = List()->Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList texts;
            for (int c = 0; c < 7; ++c)
                texts << model->Text(r, c);
            rows << texts.join(u'|');
        }
        return rows;
    }

    static void AddDirectoryEntry(const QString& code, int user, const QString& tenant, bool extended,
                                  std::array<bool, 4> subsets) {
        CSetPhoneEntries2& set = g_setPhoneEntries2;
        set.AddNew();
        set.m_UserDirectoryCode = code;
        set.m_UserID = user;
        set.m_TenentName = tenant;
        set.m_ExtendedTalkTime = extended;
        set.m_SubsetA = subsets[0];
        set.m_SubsetB = subsets[1];
        set.m_SubsetC = subsets[2];
        set.m_SubsetD = subsets[3];
        set.Update();
    }

    // A cardholder with an address in Portsmouth, flagged for cards and the directory but not entry
    // codes, who holds card 150 and directory entry 12 ("Lobby Tenant", extended talk time).
    struct MediaHolder {
        int set = 0;
        QString last{};
        QString first{};
        QString street{};
        QString homePhone{};
        QString workPhone{};
        std::array<bool, 4> subsets{};
    };
    static void AddMediaHolder(const MediaHolder& holder, int& key) {
        key = AddCardholder(holder.last, holder.first, holder.set);
        CSetUsers2& users = g_setUsers2;
        ASSERT_TRUE(users.FindUser(key));
        users.Edit();
        users.m_Street = holder.street;
        users.m_City = QStringLiteral("Portsmouth");
        users.m_State = QStringLiteral("NH");
        users.m_Zip = QStringLiteral("03801");
        users.m_HomePhone = holder.homePhone;
        users.m_WorkPhone = holder.workPhone;
        users.m_GotCards = true;
        users.m_GotPhoneEntryNumbers = true;
        users.m_GotEntryCodes = false; // its code is not listed without the flag
        users.Update();
        AddMediumRow(g_setCards, 150, key, false);
        AddDirectoryEntry(QStringLiteral("12"), key, QStringLiteral("Lobby Tenant"), true, holder.subsets);
    }

    static void RequeryAll() {
        for (CRecordset* set :
             std::initializer_list<CRecordset*>{&g_setUsers2, &g_setUserGroups2, &g_setCards,
                                                &g_setTransmitters, &g_setEntryCodes, &g_setPhoneEntries2})
            set->Requery();
    }

    // Prints the list through the print command, the dialog answered with a PDF file.
    QStringList PrintToPdf(const QString& name) {
        const QString pdf = m_folder.File(name);
        ScriptedDialogs dialogs;
        PrintNextToPdf(dialogs, pdf);
        Click(1548);
        return PdfPages(pdf);
    }

    FrameUpdatingHost m_frameHost;
    std::unique_ptr<CScopedHost<IDocumentHost>> m_frameHostScope;
    CMainFrame* m_frame = nullptr;
    CMenuReports* m_menu = nullptr;
    QString m_cvi;
    TempFolder m_folder;
};

TEST_F(ListReportsTest, AllTransmittersCollapseFreeNumbersIntoRanges) {
    const int smith = AddCardholder(QStringLiteral("Smith"), QStringLiteral("John"),
                                    AddCardholderSet(QStringLiteral("Staff")));
    for (int n = 153; n >= 100; --n) { // table order differs from number order
        if (n == 150)
            AddMediumRow(g_setTransmitters, n, smith, false);
        else if (n == 152)
            AddMediumRow(g_setTransmitters, n, 0, false);
        else
            AddMediumRow(g_setTransmitters, n, 0, true);
    }
    RequeryAll();
    Click(1610);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("All transtitters"));
    EXPECT_EQ(Rows(), QStringList({"00100 - 00149", "00150 | Smith John | Enabled", "00151",
                                   "00152 | No Cardholder | Enabled", "00153"}));
    EXPECT_TRUE(g_setTransmitters.m_strSort.IsEmpty());

    // Cards: held and suspended or lost, a holder that is gone.
    AddMediumRow(g_setCards, 7, smith, true);
    AddMediumRow(g_setCards, 8, smith, false, true);
    AddMediumRow(g_setCards, 9, 4711, false);
    Click(1612);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("All cards"));
    EXPECT_EQ(Rows(), QStringList({"00007 | Smith John | Suspended", "00008 | Smith John | Lost",
                                   "00009 | Cardholder not in database | Enabled"}));
    EXPECT_EQ(List()->Model()->Heading(0), QStringLiteral("Card Address"));
}

TEST_F(ListReportsTest, ColumnWidthsAreKeptPerTableRowAndSurviveARestart) {
    Click(1612);
    ASSERT_NE(List(), nullptr);
    // The default widths are set for a font whose characters average 6 pixels, and fit the heading.
    const int average = List()->fontMetrics().averageCharWidth();
    for (int row = 0; row < CRPListView::COLUMN_TABLE_ROWS; ++row) {
        const int width = List()->DefaultColumnWidth(row);
        EXPECT_GE(width, (CRPListView::ColumnDefaultWidth(row) * average + 3) / 6) << row;
        EXPECT_GE(width, List()->header()->fontMetrics().horizontalAdvance(CRPListView::ColumnHeading(row)))
            << row;
    }
    const int cardholderWidth = List()->DefaultColumnWidth(5);
    EXPECT_EQ(List()->header()->sectionSize(1), cardholderWidth);
    List()->header()->resizeSection(1, cardholderWidth + 30);
    Click(1611);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("Block cards"));
    // The two block lists have equal headings but widths of their own.
    List()->header()->resizeSection(3, 250);
    Click(1609);
    // The last column: its own width, whatever the pane has to spare.
    EXPECT_EQ(List()->ColumnOwnWidth(3), List()->DefaultColumnWidth(13));
    Click(1611);
    EXPECT_EQ(List()->ColumnOwnWidth(3), 250);
    List()->header()->resizeSection(3, 200);
    Click(1612);
    EXPECT_EQ(List()->header()->sectionSize(1), cardholderWidth + 30);
    Click(1611);
    int defaults[CRPListView::COLUMN_TABLE_ROWS] = {};
    for (int row = 0; row < CRPListView::COLUMN_TABLE_ROWS; ++row)
        defaults[row] = List()->DefaultColumnWidth(row);

    // Exit: the panes close, the settings are saved.
    m_frame->close();
    ASSERT_TRUE(theApp.SaveProgramSettings());
    const QString stored =
        CSettingsStore().GetString(QStringLiteral("Program State"), QStringLiteral("Column Widths"));
    ASSERT_EQ(stored.size(), CProgramSetting::COLUMN_WIDTHS_LENGTH);
    // Every column shown keeps its width, a default one too; a row never shown stays 0000.
    const auto slot = [&stored](int row) { return stored.mid(4 * row, 4); };
    EXPECT_EQ(slot(5), QString::asprintf("%.4d", cardholderWidth + 30));
    EXPECT_EQ(slot(3), QStringLiteral("0200"));
    for (int row : {0, 1, 2, 4, 6, 10, 11, 12, 13})
        EXPECT_EQ(slot(row), QString::asprintf("%.4d", defaults[row])) << row;
    for (int row : {7, 8, 9, 14, 30, 36, 61})
        EXPECT_EQ(slot(row), QStringLiteral("0000")) << row;

    // Restart.
    delete m_frame;
    m_frame = nullptr;
    theApp.m_acbProgramSetting = CProgramSetting();
    theApp.LoadProgramSettings();
    ASSERT_TRUE(m_doc.OnOpenDocument(m_cvi));
    OpenFrame();
    Click(1612);
    EXPECT_EQ(List()->header()->sectionSize(1), cardholderWidth + 30);
    EXPECT_EQ(List()->header()->sectionSize(0), defaults[4]);
}

// A column without a stored width shows its heading and the texts of the first rows whole; the last
// column takes the width the pane has to spare. Stored widths win, and every shown column's own
// width is stored again, the spare width not included.
TEST_F(ListReportsTest, ColumnsFitTheirTextsAndTheLastTakesTheSpareWidth) {
    const int staff = AddCardholderSet(QStringLiteral("Staff"));
    const int smith =
        AddCardholder(QStringLiteral("Smithson-Wellington"), QStringLiteral("Johnathan"), staff);
    CSetUsers2& users = g_setUsers2;
    ASSERT_TRUE(users.FindUser(smith));
    users.Edit();
    users.m_Street = QStringLiteral("1234 North Harbour Boulevard");
    users.m_ExpirationDate = QDateTime(QDate(2027, 3, 9), QTime(0, 0));
    users.Update();
    RequeryAll();
    theApp.m_acbProgramSetting.SetColumnWidth(24, 77); // "Status" has a stored width
    m_frame->resize(1280, 800);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    Click(1028);
    QCoreApplication::processEvents(); // the new pane takes its size
    CRPListView* list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Model()->columnCount(), 7);
    QHeaderView* header = list->header();
    const QFontMetrics metrics = list->fontMetrics();
    const auto shownWhole = [&](int row, int column) {
        const QString text = list->Model()->Text(row, column);
        return CListCtrlExDelegate::ShortenText(metrics, text, header->sectionSize(column),
                                                column == 0 ? 4 : 12) == text;
    };
    for (int column = 0; column < 7; ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(header->sectionSize(column), list->HeadingWidth(23 + column));
        if (column == 1)
            continue;
        for (int row = 0; row < list->Model()->rowCount(); ++row)
            EXPECT_TRUE(shownWhole(row, column)) << list->Model()->Text(row, column).toStdString();
    }
    EXPECT_EQ(header->sectionSize(1), 77);
    int total = 0;
    for (int column = 0; column < 7; ++column)
        total += header->sectionSize(column);
    EXPECT_EQ(total, list->viewport()->width());
    const int address = header->sectionSize(2);
    const int subsets = header->sectionSize(6);

    // Dragged, a column keeps its width; the last one gives up spare width to it.
    header->resizeSection(2, address + 40);
    EXPECT_EQ(header->sectionSize(6), std::max(subsets - 40, list->HeadingWidth(29)));

    // Another report stores what this one showed.
    Click(1612);
    const CProgramSetting& settings = theApp.m_acbProgramSetting;
    EXPECT_EQ(settings.GetColumnWidth(24), 77);
    EXPECT_EQ(settings.GetColumnWidth(25), address + 40);
    EXPECT_LT(settings.GetColumnWidth(29), subsets);
    EXPECT_GE(settings.GetColumnWidth(29), list->HeadingWidth(29));
    m_frame->hide();
}

TEST_F(ListReportsTest, EntryCodesInKeyOrderThenInCodeTextOrderAfterAHeaderClick) {
    const int smith = AddCardholder(QStringLiteral("Smith"), QStringLiteral("John"),
                                    AddCardholderSet(QStringLiteral("Staff")));
    AddEntryCodeRow(QStringLiteral("9"), 0);
    AddEntryCodeRow(QStringLiteral("100"), smith);
    AddEntryCodeRow(QStringLiteral("55"), smith, true);
    AddEntryCodeRow(QStringLiteral("10"), 4711);
    RequeryAll();
    Click(1426);
    EXPECT_EQ(Rows(), QStringList({"9 | - | Enabled", "100 | Smith John | Enabled",
                                   "10 | Cardholder not in database | Enabled"}));
    // Any heading: the codes in text order.
    List()->header()->sectionClicked(2);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("Entry codes"));
    QStringList codes;
    for (int r = 0; r < List()->Model()->rowCount(); ++r)
        codes << List()->Model()->Text(r, 0);
    EXPECT_EQ(codes, QStringList({"10", "100", "9"}));
    EXPECT_TRUE(g_setEntryCodes.m_strSort.IsEmpty());
}

TEST_F(ListReportsTest, DirectoryListLeavesFreeSlotsOutAndKeepsTheRecordsetOrder) {
    const int smith = AddCardholder(QStringLiteral("Smith"), QStringLiteral("John"),
                                    AddCardholderSet(QStringLiteral("Staff")));
    AddDirectoryEntry(QStringLiteral("12"), smith, QStringLiteral("Zed"), true, {true, false, true, false});
    AddDirectoryEntry(QStringLiteral("0000"), 0, QString(), false, {true, true, true, true});
    AddDirectoryEntry(QStringLiteral("7"), -1, QStringLiteral("Concierge"), false, {true, true, true, true});
    AddDirectoryEntry(QStringLiteral("30"), 4711, QStringLiteral("Abel"), false,
                      {false, false, false, false});
    RequeryAll();
    Click(1020);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("Phone entry numbers"));
    EXPECT_EQ(Rows(), QStringList({"12 | Smith John | Zed |  | Yes | A, C", "7 | - | Concierge |  | No | All",
                                   "30 | Cardholder not in database | Abel |  | No | None"}));
    // The tenant heading sorts the shared directory, and the sort stays on it.
    List()->header()->sectionClicked(2);
    EXPECT_EQ(Rows().first().left(2), QStringLiteral("30"));
    EXPECT_FALSE(g_setPhoneEntries2.m_strSort.IsEmpty());
}

TEST_F(ListReportsTest, CardholderWithMediaSpreadsOverRows) {
    const int staff = AddCardholderSet(QStringLiteral("Staff"));
    int smith = 0;
    ASSERT_NO_FATAL_FAILURE(AddMediaHolder({.set = staff,
                                            .last = QStringLiteral("Smith"),
                                            .first = QStringLiteral("John"),
                                            .street = QStringLiteral("1 Quay Road"),
                                            .homePhone = QStringLiteral("555-0101"),
                                            .workPhone = QStringLiteral("555-0102"),
                                            .subsets = {true, false, true, false}},
                                           smith));
    CSetUsers2& users = g_setUsers2;
    // A cardholder whose set is gone, one that never expires is not, and a deleted one.
    const int jones = AddCardholder(QStringLiteral("Jones"), QStringLiteral("Ann"), 999);
    ASSERT_TRUE(users.FindUser(jones));
    users.Edit();
    users.m_NeverExpiers = false;
    users.m_ExpirationDate = QDateTime(QDate(2027, 3, 9), QTime(0, 0));
    users.Update();
    const int gone = AddCardholder(QStringLiteral("Adams"), QStringLiteral("Zoe"), staff);
    ASSERT_TRUE(users.FindUser(gone));
    users.Edit();
    users.m_Deleted = true;
    users.Update();
    AddMediumRow(g_setCards, 151, jones, false);
    AddEntryCodeRow(QStringLiteral("2580"), smith);
    RequeryAll();

    m_menu->findChild<QCheckBox*>(QStringLiteral("id2500"))->setChecked(true);
    Click(1028);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("Cardholders with media"));
    const QStringList expected = {
        "Jones Ann|Active||(H)|Validation Group 1|03/09/2027|None",
        " ||  |(W)|Not assigned||",
        " |Fields:|||Not assigned||",
        " ||||Not assigned||",
        "Smith John|Active|1 Quay Road|(H)555-0101|Validation Group 1|Never Expires|A, C",
        " ||Portsmouth NH 03801|(W)555-0102|Not assigned||",
        " |Fields:|||Not assigned||",
        " ||||Not assigned||",
        " |Media:|Cards:|000150|||",
        " ||Telephone Directory:|000012|Lobby Tenant|Ext Talk Time|",
    };
    EXPECT_EQ(Grid(), expected);

    // Without media, and the index: the cardholder of the missing set is left out of the index only.
    m_menu->findChild<QCheckBox*>(QStringLiteral("id2500"))->setChecked(false);
    Click(1028);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("Cardholders without media"));
    EXPECT_EQ(Grid().size(), 8);
    Click(1018);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("Cardholder Index"));
    EXPECT_EQ(Rows(), QStringList({QStringLiteral("%1 | Smith John | Staff").arg(smith)}));
    EXPECT_TRUE(g_setUsers2.m_strFilter.IsEmpty());
}

TEST_F(ListReportsTest, MissingValidationGroupIsReportedAndLeavesItsTextEmpty) {
    // Group 1 keeps the name "Validation Group 0"; on groups 2-4 it reads "Not assigned".
    const int smith = AddCardholder(QStringLiteral("Smith"), QStringLiteral("John"),
                                    AddCardholderSet(QStringLiteral("Staff")));
    CSetUsers2& users = g_setUsers2;
    ASSERT_TRUE(users.FindUser(smith));
    users.Edit();
    users.m_ValGrp1 = 0;
    users.m_ValGrp2 = 99;
    users.m_ValGrp4 = 5;
    users.Update();
    m_doc.m_astrUserTypeLabel = {QStringLiteral("Unit"), QString(), QString(), QStringLiteral("Locker")};
    RequeryAll();
    ScriptedMessageBox boxes;
    boxes.Answer(IDOK);
    Click(1028);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Error in cardholder database."));
    EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_OK));
    EXPECT_EQ(Grid(), QStringList({
                          "Smith John|Active||(H)|Validation Group 0|Never Expires|None",
                          " ||  |(W)|||",
                          " |Fields:|Unit||Not assigned||",
                          " ||||Validation Group 5||",
                          " ||Locker||||",
                      }));
}

TEST_F(ListReportsTest, PrintsEveryRowOnceUnderAPageHeader) {
    {
        // Print before any report does nothing: no dialog.
        ScriptedDialogs none;
        Click(1548);
        EXPECT_TRUE(none.Names().isEmpty());
    }

    const int smith = AddCardholder(QStringLiteral("Smith"), QStringLiteral("John"),
                                    AddCardholderSet(QStringLiteral("Staff")));
    for (int n = 0; n < 150; ++n)
        AddMediumRow(g_setCards, 1000 + 2 * n, smith, false);
    RequeryAll();
    Click(1612);
    ASSERT_EQ(List()->Model()->rowCount(), 150);
    const QStringList pages = PrintToPdf(QStringLiteral("cards.pdf"));
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join(u'\f');
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(QLatin1String("All cards Report - Installation: Harbour View"))) << p;
        EXPECT_TRUE(pages[p].contains(QString::asprintf("Page %02d", p + 1))) << p;
        EXPECT_TRUE(pages[p].contains(QLatin1String("12/17/26 03:04 PM"))) << p;
        EXPECT_TRUE(pages[p].contains(QLatin1String("Card Address"))) << pages[p].toStdString();
    }
    for (int n = 0; n < 150; ++n)
        EXPECT_EQ(all.count(QString::asprintf("%.5d", 1000 + 2 * n)), 1) << n;
    EXPECT_EQ(PrintToPdf(QStringLiteral("again.pdf")), pages);

    // An empty list: one page, the header alone.
    Click(1609);
    const QStringList empty = PrintToPdf(QStringLiteral("empty.pdf"));
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty[0].contains(QLatin1String("Block transmitters Report - Installation: Harbour View")));
    EXPECT_TRUE(empty[0].contains(QLatin1String("Page 01")));
}

namespace {
struct PdfWord {
    QString text;
    double xMin, yMin, xMax, yMax;
};
struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words;
};
// The words of each page with their boxes in points (pdftotext -bbox).
std::vector<PdfPage> PdfWords(const QString& pdf) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(60000));
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    std::vector<PdfPage> pages;
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" )re"
        R"re(xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (!pages.empty()) {
            pages.back().words.push_back({m.captured(7).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
                                          m.captured(3).toDouble(), m.captured(4).toDouble(),
                                          m.captured(5).toDouble(), m.captured(6).toDouble()});
        }
    }
    return pages;
}

// Every word a quarter inch inside the paper's edges, the words of a line at least a blank apart,
// and a word that starts a column (columnStarts) at least two blanks from the word before it, so
// that the cells of neighbouring columns never read as one phrase. The print font is of fixed
// pitch: a blank is as wide as a character of the word before it.
void ExpectApartOnThePaper(const std::vector<PdfPage>& pages, const QStringList& columnStarts) {
    ASSERT_FALSE(pages.empty());
    constexpr double kQuarterInch = 18.0;
    constexpr double kRounding = 0.01;
    QSet<QString> startsSeen;
    for (const PdfPage& page : pages) {
        std::map<long, std::vector<PdfWord>> lines;
        for (const PdfWord& word : page.words) {
            EXPECT_GE(word.xMin, kQuarterInch - kRounding) << word.text.toStdString();
            EXPECT_LE(word.xMax, page.width - kQuarterInch + kRounding) << word.text.toStdString();
            EXPECT_GE(word.yMin, kQuarterInch - kRounding) << word.text.toStdString();
            EXPECT_LE(word.yMax, page.height - kQuarterInch + kRounding) << word.text.toStdString();
            lines[std::lround(word.yMin * 4)].push_back(word);
        }
        for (auto& [y, words] : lines) {
            std::sort(words.begin(), words.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.xMin < b.xMin; });
            for (size_t i = 1; i < words.size(); ++i) {
                const PdfWord& left = words[i - 1];
                const double blank = (left.xMax - left.xMin) / std::max<qsizetype>(1, left.text.size());
                const bool columnStart = columnStarts.contains(words[i].text);
                if (columnStart)
                    startsSeen.insert(words[i].text);
                EXPECT_GE(words[i].xMin - left.xMax, (columnStart ? 1.9 : 0.9) * blank)
                    << left.text.toStdString() << " | " << words[i].text.toStdString();
            }
        }
    }
    for (const QString& start : columnStarts)
        EXPECT_TRUE(startsSeen.contains(start)) << start.toStdString() << " never followed another word";
}

// The print dialog is answered with a PDF file of the page size.
void PrintNextToPdf(ScriptedDialogs& dialogs, const QString& pdf, QPageSize::PageSizeId size) {
    dialogs.Then([pdf, size](QObject* dialog, const std::function<int()>&) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        EXPECT_NE(print, nullptr);
        if (!print)
            return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        print->printer()->setPageSize(QPageSize(size));
        return int(QDialog::Accepted);
    });
}
} // namespace

// Each printed column is as wide as its heading and its widest cell, two blanks apart from the next:
// the cardholders' and the event log's columns neither run into each other nor off the paper, and
// stay a quarter inch inside its edges, on Letter and on A4.
TEST_F(ListReportsTest, PrintedColumnsStandApartInsideThePage) {
    int smith = 0;
    ASSERT_NO_FATAL_FAILURE(
        AddMediaHolder({.set = AddCardholderSet(QStringLiteral("Maintenance and Facilities")),
                        .last = QStringLiteral("Smithson-Wellington"),
                        .first = QStringLiteral("Johnathan"),
                        .street = QStringLiteral("1234 North Harbour Boulevard"),
                        .homePhone = QStringLiteral("(603) 555-0101"),
                        .subsets = {true, true, true, true}},
                       smith));
    RequeryAll();
    m_menu->findChild<QCheckBox*>(QStringLiteral("id2500"))->setChecked(true);
    Click(1028);
    ASSERT_GE(List()->Model()->rowCount(), 5);
    // The event log's columns, filled as its report fills them.
    auto eventLog = [this] {
        CRPListView* list = List();
        list->ClearColumns();
        list->SetupColumns(10);
        for (int k = 0; k < 40; ++k)
            list->AddRow(
                {QStringLiteral("12/17/26 - 22:44:%1").arg(k, 2, 10, QLatin1Char('0')),
                 QStringLiteral("[A2B] Access_B"),
                 k % 2 ? QStringLiteral("Request to exit") : QStringLiteral("Relay channel B Garage"),
                 k % 2 ? QStringLiteral("Open request") : QStringLiteral("Valid card access, door opened")});
    };
    struct Case {
        const char* name;
        QPageSize::PageSizeId size;
        bool eventLog;
        QStringList whole;        // texts printed whole, apart from their neighbours
        QStringList columnStarts; // words that begin a cell of a column to the right of another
    };
    const QStringList cardholderTexts = {"Validation Group 1", "Never Expires",
                                         "1234 North Harbour Boulevard", "Directory Subsets",
                                         "Smithson-Wellington Johnathan"};
    const QStringList cardholderStarts = {"Active", "(H)(603)", "Validation", "Never", "All", "Lobby", "Ext"};
    const QStringList eventTexts = {"12/17/26 - 22:44:07", "[A2B] Access_B", "Valid card access, door opened",
                                    "Request to exit", "Open request"};
    const QStringList eventStarts = {"Door",  "Modifier", "Event", "[A2B]",
                                     "Relay", "Request",  "Valid", "Open"};
    for (const Case& c :
         {Case{"cardholders letter", QPageSize::Letter, false, cardholderTexts, cardholderStarts},
          Case{"cardholders a4", QPageSize::A4, false, cardholderTexts, cardholderStarts},
          Case{"event log letter", QPageSize::Letter, true, eventTexts, eventStarts},
          Case{"event log a4", QPageSize::A4, true, eventTexts, eventStarts}}) {
        SCOPED_TRACE(c.name);
        if (c.eventLog)
            eventLog();
        const QString pdf = m_folder.File(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        {
            ScriptedDialogs dialogs;
            PrintNextToPdf(dialogs, pdf, c.size);
            Click(1548);
        }
        const std::vector<PdfPage> pages = PdfWords(pdf);
        ExpectApartOnThePaper(pages, c.columnStarts);
        const QString text = PdfPages(pdf).join(u'\f');
        for (const QString& whole : c.whole)
            EXPECT_TRUE(text.contains(whole)) << whole.toStdString();
    }
}

TEST_F(ListReportsTest, SystemReportReplacesTheListViewAndBack) {
    // "Reports > Various Reports" shows the menu beside an empty pane.
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour View - Reports"));
    EXPECT_EQ(m_frame->GetPane(0, 1)->objectName(), QStringLiteral("CRPBlankPane"));
    Click(1612);
    CRPListView* first = List();
    ASSERT_NE(first, nullptr);
    // The title follows the view: still the reports.
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour View - Reports"));
    Click(1609); // the same view, another report
    EXPECT_EQ(List(), first);
    Click(1021);
    EXPECT_EQ(m_menu->ShownView(), 2);
    auto* report = qobject_cast<CRPReportEditView*>(m_frame->GetPane(0, 1));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->toPlainText().isEmpty());
    Click(1610);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->ReportTitle(), QStringLiteral("All transtitters"));
    EXPECT_EQ(m_menu->ShownView(), 1);
}

TEST_F(ListReportsTest, WithoutTheReportRightButtonsDoNothing) {
    theApp.GetOperator().m_nIndex = 2;
    theApp.GetOperator().m_bAdministrator = 0;
    Click(1612);
    Click(1021);
    EXPECT_EQ(m_menu->ShownView(), 0);
    EXPECT_EQ(List(), nullptr);
}

} // namespace
