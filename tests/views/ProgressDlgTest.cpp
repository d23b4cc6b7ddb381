// The progress window: percent texts, its place over its owner, cancel over a disabled main window,
// and no window without one.
#include "views/ProgressDlg.h"
#include "platform/PercentProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ProgressDlgTest, PercentTexts) {
    struct Case {
        int position, lower, upper;
        const char* text;
    };
    const Case cases[] = {
        {50, 0, 200, "25%"}, {200, 0, 200, "100%"},
        {0, 0, 200, "0%"},   {199, 0, 200, "99%"},
        {15, 10, 20, "50%"}, {300, 0, 200, "50%"},
        {5, 5, 5, "100%"},   {4, 5, 5, "0%"},
        {0, 0, 0, "100%"},   {2000000000, 0, 2000000000, "100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPercentProgressDlg::PercentText(c.position, c.lower, c.upper), QString::fromLatin1(c.text))
            << c.position << " " << c.lower << " " << c.upper;
}

TEST(ProgressDlgTest, PercentWindowOverItsOwner) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    {
        CPercentProgressDlg dlg(0);
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("id1004"))->text(), QStringLiteral(" 0 %"));
        ASSERT_TRUE(dlg.Create(&owner));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Generating Event log report..."));
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(dlg.isEnabled());
        dlg.SetRange(0, 200);
        dlg.SetMessage(QStringLiteral("Node 3"));
        dlg.SetPos(50);
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("id1004"))->text(), QStringLiteral("25%"));
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("id1005"))->text(), QStringLiteral("Node 3"));
        EXPECT_EQ(dlg.m_wndProgress->value(), 50);
        // Escape and the window's close do not end it.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        dlg.close();
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_TRUE(owner.isEnabled());

    // An owner that was disabled before stays disabled.
    owner.setEnabled(false);
    {
        CPercentProgressDlg dlg(0);
        ASSERT_TRUE(dlg.Create(&owner));
    }
    EXPECT_FALSE(owner.isEnabled());
}

TEST(ProgressDlgTest, CancelIsTakenOverADisabledMainWindow) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    CCancelProgressDlg dlg(107);
    ASSERT_TRUE(dlg.Create(&owner));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(dlg.m_wndCancel->isEnabled());
    EXPECT_FALSE(dlg.CheckCancelButton());

    // Two presses before the next poll are one cancellation; the flag is clear after it is read.
    QTest::mouseClick(dlg.m_wndCancel, Qt::LeftButton);
    QTest::mouseClick(dlg.m_wndCancel, Qt::LeftButton);
    EXPECT_TRUE(dlg.CheckCancelButton());
    EXPECT_FALSE(dlg.CheckCancelButton());
    // Escape and the window's close ask too; the window stays until its owner ends it.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.CheckCancelButton());
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.CheckCancelButton());

    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(owner.isEnabled());
}

TEST(ProgressDlgTest, WithoutAMainWindowProgressGoesNowhere) {
    // The wiring point installed the progress window's maker.
    auto progress = OpenPercentProgress(QStringLiteral("Initializing TK/II"));
    ASSERT_TRUE(progress);
    progress->SetRange(0, 0);
    progress->SetPos(0);
}

} // namespace
