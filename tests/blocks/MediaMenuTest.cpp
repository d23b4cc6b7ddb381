// The media menu opens the block views in the right pane.
#include "BlocksFixture.h"

#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/IconButton.h"
#include "views/ListCtrlEx.h"
#include "views/MainFrame.h"
#include "views/RPMediaBlocks.h"

#include <QTest>

namespace {

// The media menu's buttons open the block views of the open installation.
TEST_F(BlocksTest, MediaMenuOpensTheBlockViews) {
    // The blocks are created before the frame and its views, so that each list has a first row to
    // show.
    CMediaBlocks(EMediaKind::Cards).CreateBlock(1000, 1999, QStringLiteral("Lobby"), 0);
    CMediaBlocks(EMediaKind::Transmitters).CreateBlock(0, 99, QStringLiteral("Gate"), 0);
    auto frame = std::make_unique<CMainFrame>(&m_doc);
    frame->show();
    // The clicks below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_TRUE(frame->OnCommand(ID_VIEW_MEDIA));
    QWidget* menu = GetPaneWnd(0, 0);
    ASSERT_NE(menu, nullptr);
    const struct {
        const char* button;
        const char* view;
        const char* title;
        const char* firstRow;
    } cases[] = {
        {"id1424", "CRPCards", "Block Coded Cards", "001"},
        {"id1425", "CRPTransmitters", "Block Coded Transmitters", "00001"},
    };
    // Both views are of class CRPMediaBlocks, so the object name tells them apart. The right pane
    // is fetched again after each click because the click changes the view in it. The first cell
    // is not the block's first number, which is 1000 or 0 here; it is zero-filled to three digits
    // for cards and five for transmitters.
    for (const auto& c : cases) {
        QTest::mouseClick(menu->findChild<CIconButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        auto* form = qobject_cast<CRPMediaBlocks*>(GetPaneWnd(0, 1));
        ASSERT_NE(form, nullptr) << c.view;
        EXPECT_EQ(form->objectName(), QString::fromLatin1(c.view));
        EXPECT_TRUE(frame->windowTitle().endsWith(QString::fromLatin1(c.title)))
            << frame->windowTitle().toStdString();
        EXPECT_EQ(form->BlockList()->GetItemText(0, 0), QString::fromLatin1(c.firstRow));
    }
}

} // namespace
