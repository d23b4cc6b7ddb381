// Clear Queue of the advanced settings page while the engine writes to a controller against the
// simulator: the engine carries on with what Program queues afresh.
#include "engine/SimNetFixture.h"
#include "setup/TabCvAdvance.h"

namespace {

using ClearQueueTest = SimNetTest;

} // namespace

TEST_F(ClearQueueTest, ClearQueueInTheMiddleOfAWriteLetsTheEngineCarryOn) {
    AddController(1, 1);
    SetNetwork(1, 1);
    StartSimulator();
    m_doc.SetDataToProgram(true);
    ASSERT_TRUE(m_operations.OnProgram());
    const int whole = Queued();
    m_operations.OnOnOffLine();
    ASSERT_TRUE(m_engine.m_bConnected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Queued() < whole - 20; }, 60000));
    ASSERT_TRUE(m_engine.m_bCommandInFlight);

    // The write in flight loses its row and file; Program queues the whole image again at once,
    // before that write is acknowledged, under keys the table hands out afresh.
    ASSERT_EQ(g_pCommEngine, &m_engine);
    CTabCvAdvance page(&m_doc);
    m_boxes.Answer(IDYES);
    m_boxes.AllowOkBoxes();
    page.OnClearQueue();
    EXPECT_EQ(m_boxes.Texts().last(), QStringLiteral("Command queue cleared."));
    ASSERT_TRUE(m_operations.OnProgram());
    EXPECT_EQ(Queued(), whole);

    ASSERT_TRUE(QTest::qWaitFor([&] { return Queued() == 0 && !m_engine.m_bCommandInFlight; }, 60000));
    EXPECT_TRUE(m_engine.m_bConnected);
    EXPECT_EQ(m_boxes.Count(), 2);
    const QByteArray image = ReadWholeFile(ImagePath(1, 1));
    EXPECT_TRUE(m_sim.Node(1)->Memory().left(image.size()) == image);
}
