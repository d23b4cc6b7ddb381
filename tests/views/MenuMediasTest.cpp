// The media menu's buttons put their view into the right pane.
#include "views/MenuMedias.h"
#include "application/CVDoc.h"
#include "support/ScopedViewClass.h"
#include "support/ViewHostsScope.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/IconButton.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

#include <QCloseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList g_closed;

// One class serves for all four views. It sets no object name itself, so the name the tests read
// must come from creating the view under its registered name.
class MediaViewStandIn : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override {
        g_closed << objectName();
        QWidget::closeEvent(event);
    }
};

class MenuMediasTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order of declaration, so this one outlasts the saved view
    // classes and the document below it.
    CScopedProgramViews m_programViews;

    void SetUp() override {
        // The program registers the media views it has; these tests put stand-ins in their place.
        for (const char* name : {"CRPTransmitters", "CRPCards", "CRPEntryCodes", "CRPPhoneEntryNumbers"})
            CViewClasses::Unregister(QString::fromLatin1(name));
        g_closed.clear();
        m_doc.m_strInstallationName = QStringLiteral("Harbour Gate");
        m_frame = new CMainFrame(&m_doc);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
        // The media command must put the menu into the left pane, since every test finds its
        // buttons through m_menu.
        ASSERT_TRUE(m_frame->OnCommand(ID_VIEW_MEDIA));
        m_menu = qobject_cast<CMenuMedias*>(GetPaneWnd(0, 0));
        ASSERT_NE(m_menu, nullptr);
    }
    // The frame was given a pointer to m_doc, so it is deleted here, before the members go. If
    // SetUp stops before making it, the pointer is still null and the delete does nothing.
    void TearDown() override { delete m_frame; }

    CSavedViewClasses m_viewClasses;
    CCVDoc m_doc;
    CMainFrame* m_frame = nullptr;
    CMenuMedias* m_menu = nullptr;
};

TEST_F(MenuMediasTest, ButtonsPutTheirViewIntoTheRightPane) {
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Media"));
    const struct {
        const char* id;
        const char* caption;
        int icon;
        const char* view;
        const char* title;
    } cases[] = {
        {"id1425", "Transmitters", 341, "CRPTransmitters", "Block Coded Transmitters"},
        {"id1424", "Cards", 328, "CRPCards", "Block Coded Cards"},
        {"id1426", "Entry Codes", 353, "CRPEntryCodes", "Entry codes"},
        {"id1427", "Directory Codes", 340, "CRPPhoneEntryNumbers", "Telephone Directory"},
    };
    // Starting at -1 lets the first button sit at y 0 and still pass the strict comparison.
    int previousY = -1;
    for (const auto& c : cases) {
        auto* button = m_menu->findChild<CIconButton*>(QString::fromLatin1(c.id));
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_EQ(button->Caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(button->IconId(), c.icon);
        EXPECT_EQ(button->IconSize(), 32);
        EXPECT_GT(button->y(), previousY) << "top to bottom";
        previousY = button->y();

        // Before its view exists the button does nothing.
        QWidget* right = GetPaneWnd(0, 1);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(GetPaneWnd(0, 1), right) << c.id;

        // Registration waits until the first click has been checked, so each pass sees the same
        // button without its view and then with it.
        CViewClasses::Register<MediaViewStandIn>(QString::fromLatin1(c.view));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(GetPaneWnd(0, 1)->objectName(), QString::fromLatin1(c.view));
        EXPECT_EQ(GetPaneWnd(0, 0), m_menu) << "the media menu stays";
        EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - ") + QString::fromLatin1(c.title));
    }
}

TEST_F(MenuMediasTest, PressingTheSameButtonAgainBuildsTheViewAgain) {
    CViewClasses::Register<MediaViewStandIn>(QStringLiteral("CRPCards"));
    auto* cards = m_menu->findChild<CIconButton*>(QStringLiteral("id1424"));
    QTest::mouseClick(cards, Qt::LeftButton);
    QWidget* first = GetPaneWnd(0, 1);
    // The first press may have closed what stood in the pane before. Clearing here leaves only
    // what the second press closes.
    g_closed.clear();
    QTest::mouseClick(cards, Qt::LeftButton);
    // Exactly one close means the old view went through its close event once and the new one is
    // still open.
    EXPECT_EQ(g_closed, QStringList({QStringLiteral("CRPCards")}));
    EXPECT_NE(GetPaneWnd(0, 1), first);
    EXPECT_EQ(GetPaneWnd(0, 1)->objectName(), QStringLiteral("CRPCards"));
}

} // namespace
