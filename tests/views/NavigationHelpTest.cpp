// The navigation help shows each box's whole text and finds its areas after scrolling.
#include "views/RPNavigationHelp.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every box shows its whole text: the label's height for its width fits the label, and the label
// lies inside its box, at the default font and at 125 %, in the right pane of a 1400 x 900 screen
// and in a narrower and shorter one.
TEST(NavigationHelpTest, EveryBoxShowsItsWholeText) {
    const struct {
        QSize pane;
        double scale;
    } cases[] = {
        {QSize(1180, 740), 1.0},
        {QSize(1180, 740), 1.25},
        {QSize(640, 420), 1.0},
        {QSize(640, 420), 1.25},
    };
    for (const auto& c : cases) {
        CRPNavigationHelp help;
        QFont font = help.font();
        font.setPointSizeF(font.pointSizeF() * c.scale);
        help.setFont(font);
        help.resize(c.pane);
        help.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
        const QList<QGroupBox*> boxes = help.findChildren<QGroupBox*>();
        ASSERT_EQ(boxes.size(), CRPNavigationHelp::AREA_COUNT + 1);
        for (const QGroupBox* box : boxes) {
            const QLabel* text = box->findChildren<QLabel*>().last();
            const std::string where = box->objectName().toStdString() + " " + std::to_string(c.pane.width()) +
                                      "x" + std::to_string(c.pane.height()) + " " + std::to_string(c.scale);
            EXPECT_LE(text->heightForWidth(text->width()), text->height()) << where;
            EXPECT_TRUE(box->rect().contains(text->geometry())) << where;
            EXPECT_GT(box->width(), 0) << where;
        }
        // Left and right columns do not overlap.
        for (int i = 0; i < CRPNavigationHelp::AREA_COUNT; ++i)
            for (int j = i + 1; j < CRPNavigationHelp::AREA_COUNT; ++j)
                EXPECT_FALSE(help.Area(i)->geometry().intersects(help.Area(j)->geometry())) << i << " " << j;
    }
}

// A pane too short for the boxes scrolls; the areas are still found where they are shown.
TEST(NavigationHelpTest, AreasAreFoundAfterScrolling) {
    CRPNavigationHelp help;
    help.resize(640, 300);
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    auto* scroll = help.findChild<QScrollArea*>(QStringLiteral("areasScroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QRect before = help.AreaRect(8);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QRect after = help.AreaRect(8);
    EXPECT_EQ(after.top(), before.top() - scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(help.rect().intersects(after));
}

} // namespace
