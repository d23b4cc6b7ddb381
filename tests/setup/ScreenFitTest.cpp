// Every view of the main window on a 1024 x 700 screen: the window needs no more than the screen
// leaves it under a title bar, so that it stays maximised with its status bar in sight, and the left
// column takes its own width again at each change of view.
#include "database/SetTKNetworks.h"
#include "setup/ProgrammedInstallation.h"
#include "views/CommControlForm.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"

#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ScreenFitTest : public ProgrammedInstallationTest {
protected:
    void TearDown() override {
        delete m_frame;
        ProgrammedInstallationTest::TearDown();
    }
    CMainFrame* m_frame = nullptr;
};

} // namespace

TEST_F(ScreenFitTest, EveryViewFitsA1024By700ScreenAndTheLeftColumnKeepsItsWidth) {
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 1));
    g_setTKNetworks.Edit();
    g_setTKNetworks.m_Active = true;
    g_setTKNetworks.Update();
    // What a maximised window has of a 1024 x 700 screen below a window manager's title bar.
    const QSize screen(1024, 700 - 40);
    m_frame = new CMainFrame(&m_doc);
    m_frame->resize(screen);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    m_frame->GetCommForm()->FillNetCombo();
    auto* columns = m_frame->findChild<QSplitter*>(QStringLiteral("outerSplitter"));
    ASSERT_NE(columns, nullptr);
    ASSERT_TRUE(m_frame->OnCommand(ID_VIEW_MENU));
    QCoreApplication::processEvents();
    const int ownWidth = columns->sizes().value(0);
    struct View {
        const char* name;
        int command;
    };
    for (const View& view :
         {View{"network", ID_VIEW_NETWORK}, View{"monitor", ID_VIEW_MONITOR}, View{"media", ID_VIEW_MEDIA},
          View{"cardholders", ID_VIEW_CARDHOLDER_SETS}, View{"event log", ID_VIEW_EVENT_LOG},
          View{"global settings", ID_VIEW_GLOBAL_SETTINGS}, View{"reports", ID_VIEW_REPORTS},
          View{"navigation", ID_VIEW_MENU}}) {
        SCOPED_TRACE(view.name);
        ASSERT_TRUE(m_frame->OnCommand(view.command));
        QCoreApplication::processEvents();
        const QSize least = m_frame->minimumSizeHint().expandedTo(m_frame->minimumSize());
        EXPECT_LE(least.height(), screen.height());
        EXPECT_LE(least.width(), screen.width());
        EXPECT_EQ(m_frame->size(), screen);
        EXPECT_LE(m_frame->statusBar()->geometry().bottom(), m_frame->height());
        EXPECT_TRUE(m_frame->statusBar()->isVisible());
        // Each view's own column: as wide as its form and a scroll bar need, else the usual width.
        QWidget* form = GetPaneWnd(0, 0);
        ASSERT_NE(form, nullptr);
        const int formWidth = std::max(form->minimumWidth(), form->minimumSizeHint().width()) +
                              m_frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 10;
        EXPECT_LE(columns->sizes().value(0), std::max(ownWidth, formWidth));
    }
    // Back at the start: the width it had.
    EXPECT_EQ(columns->sizes().value(0), ownWidth);
}
