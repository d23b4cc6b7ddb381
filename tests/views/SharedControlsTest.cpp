// The shared controls: the list control's operations, colours and painting, the number edit's
// focus, and the read-only button.
#include "application/CVDoc.h"
#include "platform/Clock.h"
#include "support/ScriptedMessageBox.h"
#include "views/DateTimeCtrlEx.h"
#include "views/IntEdit.h"
#include "views/ListCtrlEx.h"
#include "views/ReadOnlyButton.h"
#include "views/TZ.h"
#include "views/ToolTipHelper.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// --- Full-row list control ---

TEST(ListCtrlExTest, ShorteningTable) {
    // Widths are measured in the application's font instead of being fixed numbers, so the table
    // holds whatever font the machine has.
    const QFontMetrics fm(QApplication::font());
    const auto w = [&](const QString& s) { return fm.horizontalAdvance(s); };
    const QString text = QStringLiteral("Block Coded Transmitters");
    const int dots = w(QStringLiteral("..."));
    struct Case {
        QString text;
        int width;
        int offset;
        QString shown;
    };
    // The offset is taken off the width before the text is fitted. A width of Block plus dots plus
    // 4, at offset 4, just holds "Block..."; one pixel less drops the k. With width 5 and offset
    // 12 nothing fits, yet one character and the dots remain. Empty text gets no dots.
    const Case cases[] = {
        {QString(), 0, 12, QString()},
        {text, w(text) + 12, 12, text}, // fits exactly
        {text, w(QStringLiteral("Block")) + 4 + dots, 4, QStringLiteral("Block...")},
        {text, w(QStringLiteral("Block")) + 4 + dots - 1, 4, QStringLiteral("Bloc...")},
        {text, 5, 12, QStringLiteral("B...")}, // very narrow: the first character stays
        {QStringLiteral("W"), 1, 12, QStringLiteral("W...")},
    };
    for (const Case& c : cases) {
        const QString shown = CListCtrlExDelegate::ShortenText(fm, c.text, c.width, c.offset);
        EXPECT_EQ(shown, c.shown) << c.width;
    }
    // One pixel short: as many leading characters as fit, then "...".
    const QString cut = CListCtrlExDelegate::ShortenText(fm, text, w(text) + 11, 12);
    ASSERT_TRUE(cut.endsWith(QStringLiteral("...")));
    const QString kept = cut.chopped(3);
    EXPECT_TRUE(text.startsWith(kept));
    // These two checks pin down the cut from both sides: what was kept fits together with the
    // offset and the dots, and one more character would not.
    EXPECT_LE(w(kept) + 12 + dots, w(text) + 11);
    EXPECT_GT(w(text.left(kept.size() + 1)) + 12 + dots, w(text) + 11);
}

TEST(ListCtrlExTest, ImageColours) {
    // An arbitrary colour that matches none of the fixed ones, so image 0 can be seen to pass the
    // row's own text colour through.
    const QColor text(10, 20, 30);
    EXPECT_EQ(CListCtrlExDelegate::ImageColor(0, text), text);
    EXPECT_EQ(CListCtrlExDelegate::ImageColor(1, text), QColor(255, 0, 0));
    EXPECT_EQ(CListCtrlExDelegate::ImageColor(2, text), QColor(0, 128, 0));
    EXPECT_EQ(CListCtrlExDelegate::ImageColor(3, text), QColor(0, 0, 255));
    EXPECT_EQ(CListCtrlExDelegate::ImageColor(4, text), QColor(255, 0, 255));
}

// Painting is checked on real pixels, so the list sits in a window that is actually shown. The
// button beside it exists to take the focus away, since the highlight depends on whether the list
// has it.
class ListPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(500, 200);
        auto* layout = new QVBoxLayout(&m_window);
        m_list = new CListCtrlEx(&m_window);
        m_list->setObjectName(QStringLiteral("id1100"));
        layout->addWidget(m_list);
        m_other = new QPushButton(QStringLiteral("Other"), &m_window);
        layout->addWidget(m_other);
        // The columns take 120 + 90 = 210 pixels of a window 500 wide, which leaves an empty
        // stretch to their right for the highlight test.
        m_list->InsertColumn(0, QStringLiteral("Name"), CListCtrlEx::LVCFMT_LEFT, 120);
        m_list->InsertColumn(1, QStringLiteral("Number"), CListCtrlEx::LVCFMT_RIGHT, 90);
        m_window.show();
        // Positions and pixels mean something only once the window is on screen. A failed
        // assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    // Pending events are handled first so that the picture shows the latest change. The viewport
    // is grabbed without the header, which puts the image in the same coordinates as RowRect.
    QImage Grab() {
        QApplication::processEvents();
        return m_list->viewport()->grab().toImage();
    }
    QRect RowRect(int row) const { return m_list->visualItemRect(m_list->topLevelItem(row)); }
    // Pixels of the row's band that are clearly red (text is anti-aliased).
    static int CountRed(const QImage& image, const QRect& band) {
        // Only the top and bottom of the band are used; the scan runs across the full width of the
        // image.
        int n = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return n;
    }
    // Leftmost x in [x0, x1) of the band that is not the colour.
    static int FirstInk(const QImage& image, const QRect& band, const QColor& background, int x0, int x1) {
        // Going column by column, with the rows inside, makes the first hit the leftmost one. The
        // result is -1 when the band holds nothing but the background.
        for (int x = x0; x < x1; ++x)
            for (int y = band.top(); y <= band.bottom(); ++y)
                if (image.pixelColor(x, y) != background)
                    return x;
        return -1;
    }

    // The window is a plain member and the parent of both widgets below, so they are deleted with
    // it and the pointers own nothing.
    QWidget m_window;
    CListCtrlEx* m_list = nullptr;
    QPushButton* m_other = nullptr;
};

TEST_F(ListPaintTest, SelectedRowIsHighlightedToTheRightEdgeOnlyWithFocus) {
    m_list->InsertItem(0, QStringLiteral("Front door"));
    m_list->SetItemText(0, 1, QStringLiteral("12"));
    m_list->SetItemSelected(0, true);
    const QColor highlight = m_list->palette().color(QPalette::Highlight);
    const QColor base = m_list->palette().color(QPalette::Base);
    const QRect row = RowRect(0);

    m_list->setFocus();
    QImage image = Grab();
    // The columns end at 210; the highlight reaches the list's right edge.
    const int right = m_list->viewport()->width() - 1;
    ASSERT_GT(right, 300);
    EXPECT_EQ(image.pixelColor(right, row.center().y()), highlight);
    // 250 lies beyond the last column's edge at 210, so a highlight painted cell by cell would
    // miss it.
    EXPECT_EQ(image.pixelColor(250, row.center().y()), highlight);

    m_other->setFocus();
    image = Grab();
    EXPECT_EQ(image.pixelColor(right, row.center().y()), base);
    // Sampled just under the row's top edge, to hit the background of the cell and not the
    // letters.
    EXPECT_EQ(image.pixelColor(60, row.top() + 1), base);

    // The focus is still on the button, so the highlight that returns can come only from this
    // setting.
    m_list->SetShowSelectionAlways(true);
    image = Grab();
    EXPECT_EQ(image.pixelColor(right, row.center().y()), highlight);
}

TEST_F(ListPaintTest, RowsColouredByImageExceptWhenHighlighted) {
    m_list->SetColorByImage(true);
    // Image 1 stands for red. Wide capital letters give enough solid strokes to pass the red
    // threshold despite the smoothed edges.
    m_list->InsertItem(0, QStringLiteral("MMMMMM"), 1);
    const QRect row = RowRect(0);
    EXPECT_GT(CountRed(Grab(), row), 10);
    m_list->SetItemSelected(0, true);
    // The highlight needs both the selection and the focus; only then does its text colour replace
    // the red.
    m_list->setFocus();
    EXPECT_EQ(CountRed(Grab(), row), 0);
    m_list->SetColorByImage(false);
    // The selection is removed as well, because a highlighted row has no red anyway and would
    // prove nothing about the setting.
    m_list->SetItemSelected(0, false);
    EXPECT_EQ(CountRed(Grab(), row), 0);
}

TEST_F(ListPaintTest, RightAlignedColumnShowsACutTextFromTheLeft) {
    m_list->InsertItem(0, QStringLiteral("a"));
    m_list->SetItemText(0, 1, QStringLiteral("7"));
    m_list->InsertItem(1, QStringLiteral("b"));
    // Thirty digits are far too wide for the 90 pixel column, while the 7 in the row above fits
    // easily.
    m_list->SetItemText(1, 1, QStringLiteral("123456789012345678901234567890"));
    const QColor base = m_list->palette().color(QPalette::Base);
    const QImage image = Grab();
    const int left = m_list->header()->sectionViewportPosition(1);
    const int width = m_list->header()->sectionSize(1);
    // The search is limited to the second column so that the names in the first are not taken for
    // the number.
    const int fitting = FirstInk(image, RowRect(0), base, left, left + width);
    const int cut = FirstInk(image, RowRect(1), base, left, left + width);
    ASSERT_GE(fitting, 0);
    ASSERT_GE(cut, 0);
    // With the column at 120 and 90 wide, the 7 must start right of 165 and the cut number left of
    // 132.
    EXPECT_GT(fitting, left + width / 2); // short number on the right
    EXPECT_LT(cut, left + 12);            // cut text starts at the left margin
}

TEST_F(ListPaintTest, StateImageAtTheLeftOfTheRow) {
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    m_list->SetStateImageList({QIcon(red)});
    m_list->InsertItem(0, QStringLiteral("checked"));
    m_list->InsertItem(1, QStringLiteral("plain"));
    // States count from 1: state 1 shows the first icon of the list. The second row is given no
    // state and must show no icon.
    EXPECT_TRUE(m_list->SetItemState(0, 1));
    EXPECT_EQ(m_list->GetItemState(0), 1);
    const QImage image = Grab();
    const QRect first = RowRect(0);
    // The icon has 16 x 16 = 256 red pixels, so 100 leaves room for scaling or clipping.
    EXPECT_GT(CountRed(image, QRect(0, first.top(), 16, first.height())), 100);
    EXPECT_EQ(CountRed(image, RowRect(1)), 0);
}

TEST(ListCtrlExTest, ListOperations) {
    CListCtrlEx list;
    list.InsertColumn(0, QStringLiteral("Block"), CListCtrlEx::LVCFMT_LEFT, 80);
    list.InsertColumn(1, QStringLiteral("End"), CListCtrlEx::LVCFMT_LEFT, 60);
    // Inserted at 1, Start pushes End to column 2, and End keeps its width of 60 there.
    list.InsertColumn(1, QStringLiteral("Start"), CListCtrlEx::LVCFMT_RIGHT, 70);
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Start"));
    EXPECT_EQ(list.GetColumnWidth(2), 60);
    // An index past the end is cut back to the end, so 5 in an empty list becomes row 0. The next
    // insert at 0 then moves this row down to 1.
    EXPECT_EQ(list.InsertItem(5, QStringLiteral("1")), 0);
    EXPECT_EQ(list.InsertItem(0, QStringLiteral("2")), 0);
    EXPECT_TRUE(list.SetItemText(1, 2, QStringLiteral("1473")));
    // There are only rows 0 and 1; a missing row is reported as false, and reading one gives an
    // empty string.
    EXPECT_FALSE(list.SetItemText(2, 0, QStringLiteral("x")));
    EXPECT_TRUE(list.SetItemData(1, 77));
    EXPECT_EQ(list.FindItemByData(77), 1);
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(list.GetItemText(1, 2), QStringLiteral("1473"));
    EXPECT_EQ(list.GetItemText(9, 0), QString());
    list.SetItemSelected(1, true);
    EXPECT_EQ(list.GetNextSelectedItem(), 1);
    // The search begins after the given row, so passing the last result steps through the
    // selection until -1.
    EXPECT_EQ(list.GetNextSelectedItem(1), -1);
    // Deleting Start moves the texts of End from column 2 to column 1 along with their header.
    EXPECT_TRUE(list.DeleteColumn(1));
    EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("1473"));
    // The row that carries 77 moves up to 0, so item data belongs to the row and not to its index.
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemData(0), 77);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

// --- Small controls ---

TEST(ReadOnlyButtonTest, MouseLeavesTheBoxAsItWas) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* box = new CReadOnlyButton(QStringLiteral("Monday"), &form);
    box->setObjectName(QStringLiteral("id1200"));
    auto* other = new QPushButton(QStringLiteral("Other"), &form);
    layout->addWidget(box);
    layout->addWidget(other);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Focus is parked on the other button first, so the later check shows that a click on the box
    // did not take it.
    other->setFocus();
    // Both states are tried because a click that always cleared or always set the box would go
    // unnoticed in one of them.
    for (bool checked : {false, true}) {
        box->setChecked(checked);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), checked);
        QTest::mouseDClick(box, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), checked);
        EXPECT_FALSE(box->hasFocus());
    }
    // The keyboard keeps its ordinary handling.
    box->setFocus(Qt::TabFocusReason);
    // The loop ended with the box checked, so an ordinary Space press must clear it.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
}

TEST(DateTimeCtrlExTest, OffersTodayUpToTheEndOf2088) {
    const QDateTime now(QDate(2026, 12, 17), QTime(14, 30, 0));
    CClock::SetNow(now);
    CDateTimeCtrlEx picker;
    picker.SetRangeFromNow();
    // SetRangeFromNow has already read the clock, so the checks that follow do not need the fixed
    // time any more.
    CClock::SetNow(QDateTime());
    EXPECT_EQ(picker.dateTime(), now);
    EXPECT_EQ(picker.minimumDateTime(), now);
    // The upper limit is midnight at the start of 31 December 2088, so no later time on that day
    // can be chosen.
    EXPECT_EQ(picker.maximumDateTime(), QDateTime(QDate(2088, 12, 31), QTime(0, 0)));
    // Dates outside the range are pulled to the nearest limit: the day before gives today, and 1
    // January 2089 gives 31 December 2088.
    picker.setDate(QDate(2026, 12, 16));
    EXPECT_EQ(picker.date(), now.date());
    picker.setDate(QDate(2089, 1, 1));
    EXPECT_EQ(picker.date(), QDate(2088, 12, 31));
}

TEST(ToolTipHelperTest, TextsShowOnlyWhileActive) {
    QWidget form;
    auto* button = new QPushButton(QStringLiteral("Add"), &form);
    CToolTipHelper tips(&form);
    // A null widget is refused with false and not registered.
    EXPECT_FALSE(tips.AddTool(nullptr, QStringLiteral("x")));
    EXPECT_TRUE(tips.AddTool(button, QStringLiteral("Adds a block")));
    EXPECT_EQ(tips.GetText(button), QStringLiteral("Adds a block"));
    EXPECT_FALSE(tips.IsActive());
    tips.Activate(true);
    EXPECT_TRUE(tips.IsActive());
    // The text must go with its widget; a stale entry could otherwise be handed to a new widget
    // created at the same address.
    delete button;
    EXPECT_EQ(tips.GetText(button), QString());
}

// --- Whole-number edit ---

TEST(IntEditTest, FaultTexts) {
    struct Case {
        const char* text;
        bool range;
        const char* fault;
        int value;
    };
    // Surrounding blanks and a sign are accepted. Text that is no integer, or is too large for an
    // int as 99999999999 is, reads as 0, and the range is then not mentioned. An integer out of
    // range is still returned as typed, so 475 gives a fault and the value 475.
    const Case cases[] = {
        {"42", false, "", 42},
        {"  -7 ", false, "", -7},
        {"+3", false, "", 3},
        {"", false, "Please enter an integer.", 0},
        {"12a", false, "Please enter an integer.", 0},
        {"1.5", false, "Please enter an integer.", 0},
        {"-", false, "Please enter an integer.", 0},
        {"99999999999", false, "Please enter an integer.", 0},
        {"0", true, "Please enter an integer between 1 and 474.", 0},
        {"475", true, "Please enter an integer between 1 and 474.", 475},
        {"474", true, "", 474},
        {"x", true, "Please enter an integer.", 0},
    };
    for (const Case& c : cases) {
        CIntEdit edit;
        // Without a range any int passes, which is why -7 has no fault in its row.
        if (c.range)
            edit.SetRange(1, 474);
        edit.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(edit.Fault(), QString::fromLatin1(c.fault)) << c.text;
        EXPECT_EQ(edit.Value(), c.value) << c.text;
        int got = -1;
        // GetValue succeeds exactly when there is no fault text; *c.fault == 0 is true for an
        // empty string.
        EXPECT_EQ(edit.GetValue(&got), *c.fault == 0) << c.text;
    }
}

// A small form with an edit limited to 0 to 255 and two buttons to leave it for, so that the check
// made on losing the focus can be driven with real focus changes.
class IntEditFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&m_form);
        m_edit = new CIntEdit(&m_form);
        m_edit->setObjectName(QStringLiteral("id1010"));
        m_edit->SetRange(0, 255);
        m_next = new QPushButton(QStringLiteral("OK"), &m_form);
        m_next->setObjectName(QStringLiteral("id1"));
        m_cancel = new QPushButton(QStringLiteral("Cancel"), &m_form);
        // Apart from the caption, this object name is all that sets Cancel apart from the OK
        // button.
        m_cancel->setObjectName(QStringLiteral("id2"));
        layout->addWidget(m_edit);
        layout->addWidget(m_next);
        layout->addWidget(m_cancel);
        m_form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
        // Widgets get focus events only in the active window, so the form is shown and activated
        // before the edit takes the focus.
        QApplication::setActiveWindow(&m_form);
        m_edit->setFocus(Qt::OtherFocusReason);
    }

    QWidget m_form;
    CIntEdit* m_edit = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
};

TEST_F(IntEditFocusTest, LeavingWithAnotherValueSaysSoAndKeepsTheFocus) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    m_edit->setText(QStringLiteral("300"));
    // Moving the focus is what starts the check; the message comes up during this call and the
    // edit takes the focus back.
    m_next->setFocus(Qt::TabFocusReason);
    // Asserted and not just expected, because the next lines index into the list of boxes.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Please enter an integer between 0 and 255."));
    EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_ICONEXCLAMATION));
    EXPECT_TRUE(m_edit->hasFocus());
    // The rejected text is selected as a whole, so typing replaces it.
    EXPECT_EQ(m_edit->selectedText(), QStringLiteral("300"));

    m_edit->setText(QStringLiteral("abc"));
    // Leaving by mouse is checked like leaving by Tab.
    m_next->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_EQ(boxes.Boxes()[1].text, QStringLiteral("Please enter an integer."));

    // The upper limit itself is allowed, so the focus moves on and the count stays at 2.
    m_edit->setText(QStringLiteral("255"));
    m_next->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_TRUE(m_next->hasFocus());
}

TEST_F(IntEditFocusTest, CancelIsNotChecked) {
    ScriptedMessageBox boxes;
    // Below the range, so leaving for the other button would bring up the message; a user must be
    // able to cancel without first correcting the number.
    m_edit->setText(QStringLiteral("-1"));
    m_cancel->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(m_cancel->hasFocus());
}

// --- Period bar ---

TEST(PeriodBarTest, RoundTripThroughTheDocumentsTimeZoneValues) {
    CCVDoc doc;
    const int zone = 3;
    // Start and end of four periods in minutes since midnight: 00:00 to 07:30, 08:00 to 12:00,
    // 13:00 to 17:00 and 22:00 to 23:59.
    std::array<int, 8> stored = {0, 450, 480, 720, 780, 1020, 1320, 1439};
    // The last argument gives the direction: false stores the array in the document, true fills
    // the array from it. toBar starts at zero, so its values can come only from the document.
    doc.TimeZoneToControl(stored, zone, false);
    std::array<int, 8> toBar{};
    doc.TimeZoneToControl(toBar, zone, true);

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* bar = new CTZ(&form);
    bar->setObjectName(QStringLiteral("id1300"));
    layout->addWidget(bar);
    form.resize(500, 60);
    bar->SetTopBar(true);
    bar->SetEditable(true);
    bar->SetPeriod1Start(toBar[0]);
    bar->SetPeriod1End(toBar[1]);
    bar->SetPeriod2Start(toBar[2]);
    bar->SetPeriod2End(toBar[3]);
    bar->SetPeriod3Start(toBar[4]);
    bar->SetPeriod3End(toBar[5]);
    bar->SetPeriod4Start(toBar[6]);
    bar->SetPeriod4End(toBar[7]);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // Grab the end of period 2 (12:00) and bring it back to where it was.
    const int y = bar->height() - 10;
    // The day's 1440 minutes are spread over the width less 4 pixels at each side. On a bar 488
    // wide, noon lies at 4 + 720 * 480 / 1440 = 244.
    const int x = 4 + int(std::lround(720.0 * (bar->width() - 8) / 1440));
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, y));
    // The move away proves that the edge was really grabbed; without it the round trip would also
    // pass if the mouse did nothing.
    QTest::mouseMove(bar, QPoint(x + 40, y));
    EXPECT_GT(bar->GetPeriod2End(), 720);
    // The bar is less than 500 pixels wide, so one pixel spans about three minutes, yet returning
    // to the same spot must give exactly 720 again.
    QTest::mouseMove(bar, QPoint(x, y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, y));

    std::array<int, 8> fromBar = {bar->GetPeriod1Start(), bar->GetPeriod1End(),   bar->GetPeriod2Start(),
                                  bar->GetPeriod2End(),   bar->GetPeriod3Start(), bar->GetPeriod3End(),
                                  bar->GetPeriod4Start(), bar->GetPeriod4End()};
    EXPECT_EQ(fromBar, stored);
    // The row has to be read before the bar's values are written back by the next call, or both
    // sides would show the new state.
    const CCVDoc::TimeZoneRow before = doc.TimeZoneToControl(toBar, zone, true);
    const CCVDoc::TimeZoneRow after = doc.TimeZoneToControl(fromBar, zone, false);
    EXPECT_EQ(before, after);
    // The properties are reachable by name as the pages bind them.
    EXPECT_EQ(bar->property("Period4End").toInt(), 1439);
}

// A group without time zones shows period 1 from 24:00 to 00:00: drawn as the whole day.
TEST(PeriodBarTest, TwentyFourToZeroIsDrawnAsTheWholeDay) {
    // Each bar is painted at the same size without being shown, so the pictures differ only by
    // their periods.
    const auto paint = [](const std::array<int, 8>& minutes) {
        CTZ bar;
        bar.resize(300, bar.sizeHint().height());
        bar.SetPeriods(minutes);
        return bar.grab().toImage();
    };
    const QImage fullDay = paint({1440, 0, 0, 0, 0, 0, 0, 0});
    const QImage whole = paint({0, 1440, 0, 0, 0, 0, 0, 0});
    // All zeros means no period at all, which gives the background to compare against.
    const QImage empty = paint({});
    const int y = fullDay.height() / 2;
    // Points near both ends and in the middle show that the fill covers the whole width. Matching
    // the 0 to 1440 bar is not enough on its own, as two blank bars would match as well.
    for (int x : {20, 150, 280}) {
        EXPECT_EQ(fullDay.pixel(x, y), whole.pixel(x, y)) << x;
        EXPECT_NE(fullDay.pixel(x, y), empty.pixel(x, y)) << x;
    }
}

TEST(PeriodBarTest, KeyboardMovesTheChosenEdgeWithinItsPeriodAndTheDay) {
    CTZ bar;
    bar.resize(300, 30);
    bar.SetEditable(true);
    bar.SetPeriods({60, 120, 0, 0, 0, 0, 0, 0});
    int changes = 0;
    QObject::connect(&bar, &CTZ::PeriodsChanged, [&] { ++changes; });
    QTest::keyClick(&bar, Qt::Key_Right); // start of period 1: 60 -> 75
    EXPECT_EQ(bar.GetPeriod1Start(), 75);
    // From 75 three steps of 15 reach the end at 120; the other seven presses must have no effect.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&bar, Qt::Key_Right); // not past its end
    EXPECT_EQ(bar.GetPeriod1Start(), 120);
    // Down passes the keys from the start of period 1 to its end. Start and end now both stand at
    // 120, so moving left is blocked at once.
    QTest::keyClick(&bar, Qt::Key_Down);
    QTest::keyClick(&bar, Qt::Key_Left, Qt::ShiftModifier); // can't go below its start
    EXPECT_EQ(bar.GetPeriod1End(), 120);
    // From 120 to 1440 takes 1320 / 15 = 88 steps, so 200 presses run well into the end of the
    // day, where the edge stops and does not wrap round.
    for (int i = 0; i < 200; ++i)
        QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.GetPeriod1End(), 1440);
    EXPECT_GT(changes, 0);
    // Not editable: keys change nothing.
    bar.SetEditable(false);
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(bar.GetPeriod1End(), 1440);
}

} // namespace
