// Learning a controller that answers polls without a row: the wizard's two pages against the
// simulator, the row and the image Finish writes, and the module replies the wizard refuses.
#include "NodeActionsFixture.h"

#include "communication/Frame.h"
#include "setup/NewNodeWizard.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A file that cannot be opened gives an empty array, which the size checks of the callers then
// catch.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class NewNodeWizardTest : public NodeActionsTest {
protected:
    // A node of network C that answers with its module byte and firmware at memory bytes 14-16.
    void AddSimNode(uint8_t node, uint8_t moduleType) {
        ASSERT_TRUE(m_sim.AddNode(node, TK_SIZE_128K));
        // The simulator's memory is changed under its mutex, held until the function returns.
        std::lock_guard<std::recursive_mutex> guard(m_sim.Mutex());
        QByteArray& memory = m_sim.Node(node)->Memory();
        memory[2] = char(moduleType);
        memory.replace(14, 3, "51a");
    }

    struct Run {
        QString sizeText;
        bool finish = false;
        int requests = 0;
    };
    // Install Panel on the node: page 1 filled, page 2 until the module is known, Finish when enabled.
    Run Learn(uint8_t node, const QString& name, bool clearChannels, bool backAndNext = false) {
        // Filled by the callback through a reference. If no wizard opens, the defaults remain and
        // the caller sees finish as false.
        Run run;
        m_dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
            auto* wizard = qobject_cast<CNewNodeWizard*>(dialog);
            EXPECT_NE(wizard, nullptr);
            if (!wizard)
                return int(QDialog::Rejected);
            wizard->show();
            EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Step 1 of 2, Names"));
            wizard->m_pPage1->m_editName->setText(name);
            if (clearChannels)
                for (QLineEdit* edit : wizard->m_pPage1->m_editChannels)
                    edit->clear();
            CWizardNewNode2* page = wizard->m_pPage2;
            // The page shows this text until a reply is accepted, so any other text means that the
            // module is known.
            auto answered = [page] {
                return page->SizeText() != QStringLiteral("Retrieving information...");
            };
            wizard->next();
            EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Step 2 of 2, TK/II setup"));
            EXPECT_TRUE(QTest::qWaitFor(answered, 20000));
            if (backAndNext) {
                wizard->back();
                wizard->next();
                // The second reading has to be over before the requests are counted, hence the
                // wait for Idle() as well as for a complete page.
                EXPECT_TRUE(QTest::qWaitFor([&] { return Idle() && page->isComplete(); }, 20000));
            }
            run.sizeText = page->SizeText();
            run.finish = wizard->button(QWizard::FinishButton)->isEnabled();
            run.requests = page->m_nRequests;
            // Accepts just when Finish is enabled, as an operator could, so a refused module ends
            // the wizard without a new row.
            return int(run.finish ? QDialog::Accepted : QDialog::Rejected);
        });
        CRPNetworkStatusForm* form = Form();
        // The cell must have no record yet, or this would not be a new node.
        EXPECT_EQ(form->NodeButton(kNet, node)->text(), QStringLiteral("0:0"));
        Press(*form, node, ID_NODE_INSTALL);
        return run;
    }
    // Waits until the node has answered a poll and has its object in the send model.
    void WaitForNode(uint8_t node) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return g_pNet->NodeExists(kNet, node) && Idle(); }, 20000));
    }
    int StatusPolls(uint8_t address) {
        int count = 0;
        for (const TakenFrame& t : Taken(STATUS_COMMAND))
            count += t.address == address ? 1 : 0;
        return count;
    }
};

// A memory reply from its address byte: type, bytes 2.. the memory, CRC room at the end.
QByteArray ModuleReply(uint8_t address, uint8_t type, int length = 21) {
    QByteArray frame(length, '\0');
    frame[0] = char(address);
    frame[1] = char(RESP_MEMORY);
    if (length > 4)
        frame[4] = char(type);
    // Memory byte n sits at frame byte n + 2, so byte 2 is at 4 and bytes 14 to 16 are at 16 to
    // 18. A frame needs at least 19 bytes to hold the firmware text.
    if (length > 18)
        frame.replace(16, 3, "51a");
    return frame;
}

} // namespace

TEST_F(NewNodeWizardTest, FinishLearnsTheNodeWithItsRowImageAndPoll) {
    AddSimNode(7, 0x50);
    GoOnline();
    WaitForNode(7);
    // The address 0x37 is network 3, node 7. The count is taken before learning, to be compared
    // once the wizard has finished.
    const int pollsBefore = StatusPolls(0x37);

    const Run run = Learn(7, QStringLiteral("Gate"), true, true);
    EXPECT_EQ(run.sizeText, QStringLiteral("Large (128K)"));
    EXPECT_TRUE(run.finish);
    EXPECT_EQ(run.requests, 2) << "Back then Next reads again";
    int reads = 0;
    for (const TakenFrame& t : Taken(READ_MEMORY_COMMAND))
        if (t.address == 0x37 && t.data.left(5) == QByteArray::fromHex("0080000200"))
            ++reads;
    EXPECT_EQ(reads, 2);

    ASSERT_TRUE(g_setTarviks2.FindFirst(Crit("NetAddress") == kNet && Crit("NodeAddress") == 7));
    // A reference to the shared recordset, not a copy. Another search in g_setTarviks2 would
    // change what row shows.
    const CSetTarviks2& row = g_setTarviks2;
    EXPECT_EQ(row.m_TarvikName, QStringLiteral("Gate"));
    // The wizard's channel names were cleared on page 1, so these are the defaults filled in for
    // empty names.
    EXPECT_EQ(QStringList({row.m_RelayAName, row.m_RelayBName, row.m_RelayCName, row.m_RelayDName}),
              QStringList({"Access_A", "Access_B", "Access_C", "Access_D"}));
    EXPECT_TRUE(row.m_SubsetA);
    EXPECT_FALSE(row.m_SubsetB || row.m_SubsetC || row.m_SubsetD);
    EXPECT_EQ(row.m_FileName, QStringLiteral("Tarvik%1.dat").arg(row.m_TarvikID));
    const QString path = m_doc.BuildPath(PATH_TARVIKS, row.m_FileName);
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == kNet));
    EXPECT_EQ(row.m_NodeID, g_setTKNetworks.m_NodeID);

    const QByteArray image = ReadAll(path);
    // 128 times 1024 bytes, the size of the module that was read.
    ASSERT_EQ(image.size(), 131072);
    EXPECT_EQ(uint8_t(image[0x02]), 0x50);
    EXPECT_EQ(image.mid(0x0E, 3), QByteArray("51a"));
    EXPECT_EQ(uint8_t(image[0x2E1]), 7);
    EXPECT_EQ(uint8_t(image[0x2E2]), 7);
    // The name fills a field of 24 characters: the four of "Gate" and 20 blanks.
    EXPECT_EQ(image.mid(0x690, 24), QByteArray("Gate") + QByteArray(20, ' '));
    EXPECT_TRUE(g_pNet->NodeExists(kNet, 7));
    EXPECT_TRUE(m_doc.GetDataToProgram());
    EXPECT_NE(Form()->NodeButton(kNet, 7)->text(), QStringLiteral("0:0"));
    // The learned node must still be polled, so the count has to pass the one taken before the
    // wizard ran.
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusPolls(0x37) > pollsBefore; }, 20000)) << "a poll round";

    Engine().DisconnectFromNet();
    ASSERT_TRUE(GetCommForm()->Operations().OnProgram());
    // The key is the network times ten plus the node, here 37. A single entry means that nothing
    // was queued for another node.
    EXPECT_EQ(QueuedByNode(), (std::map<int, int>{{kNet * 10 + 7, 264}}));
    EXPECT_EQ(m_boxes.Count(), 0);
}

TEST_F(NewNodeWizardTest, OnlyTheMasterTakesTheNetworksPassword) {
    AddSimNode(1, 0x50);
    AddSimNode(2, 0x60);
    GoOnline();
    WaitForNode(1);
    WaitForNode(2);
    ASSERT_TRUE(Learn(1, QStringLiteral("Main"), false).finish);
    const Run second = Learn(2, QStringLiteral("Side"), false);
    EXPECT_EQ(second.sizeText, QStringLiteral("Medium (64K)"));
    ASSERT_TRUE(second.finish);
    // Finds the node's row to get its file name, and so leaves g_setTarviks2 on that row.
    const auto imageOf = [&](uint8_t node) {
        EXPECT_TRUE(g_setTarviks2.FindFirst(Crit("NetAddress") == kNet && Crit("NodeAddress") == node));
        return ReadAll(m_doc.BuildPath(PATH_TARVIKS, g_setTarviks2.m_FileName));
    };
    // The length 8 is given because the text begins with zero bytes and would otherwise count as
    // empty. The literal is split so that the digits of the password are not read as part of the
    // escape before them.
    EXPECT_EQ(imageOf(1).mid(0x168, 8), QByteArray("\0\0"
                                                   "4321ab",
                                                   8))
        << "right-aligned";
    const QByteArray side = imageOf(2);
    EXPECT_EQ(side.size(), 65536);
    EXPECT_FALSE(side.mid(0x168, 8).contains("4321ab"));
    EXPECT_EQ(m_boxes.Count(), 0);
}

TEST_F(NewNodeWizardTest, ModuleRepliesTheWizardRefuses) {
    // An image that uses pages pages (total minus free), 256 KB so that 130 fit.
    const auto imageUsing = [&](int pages) {
        const QString path = m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Big.dat"));
        CTKPageFile image;
        EXPECT_TRUE(image.OpenImage(path, true, TK_SIZE_256K, 0x35, "1.0"));
        // Starts at 2 because a new image already uses two pages. For 130 pages it takes 128 more,
        // and for 2 it takes none.
        for (int i = 2; i < pages; ++i) {
            uint8_t header[8] = {};
            int page = 0;
            EXPECT_TRUE(image.GetNewPage(header, page));
        }
        // Writes the changed page counts to the file, where the wizard looks for them.
        EXPECT_TRUE(image.SaveHeader(&image.m_file));
    };
    // Ties Big.dat to a controller, so that it is among the images counted.
    AddController(5, QStringLiteral("Big"), QStringLiteral("Big.dat"));
    // A 128K module holds 128 pages: 128 still fit and 130 do not. A recorded count goes before
    // the images on disk, so 128 recorded with 130 on disk is accepted and 130 recorded with 2 on
    // disk is refused. A reply one byte short or from node 6 is ignored, and the page keeps
    // waiting.
    const struct {
        const char* what;
        QByteArray reply;
        int recorded; // -1: no rebuild in this run, the images on disk count
        int onDisk;
        const char* sizeText;
        bool tooSmall;
        bool finish;
    } cases[] = {
        {"unsupported module", ModuleReply(0x37, 0x30), 0, 2, "Non-supported memory module type", false,
         false},
        {"rebuild found 130", ModuleReply(0x37, 0x50), 130, 2, "Large (128K)", true, false},
        {"rebuild found 128", ModuleReply(0x37, 0x50), 128, 130, "Large (128K)", false, true},
        {"130 on disk", ModuleReply(0x37, 0x50), -1, 130, "Large (128K)", true, false},
        {"128 on disk", ModuleReply(0x37, 0x50), -1, 128, "Large (128K)", false, true},
        {"256K module", ModuleReply(0x37, 0x40), -1, 130, "X-Large (256K)", false, true},
        {"short reply", ModuleReply(0x37, 0x50, 20), -1, 2, "Retrieving information...", false, false},
        {"another node", ModuleReply(0x36, 0x50), -1, 2, "Retrieving information...", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imageUsing(c.onDisk);
        theApp.m_acbProgramSetting.m_bUsedPagesRecorded = c.recorded >= 0;
        // Turns the -1 of the cases without a rebuild into 0.
        theApp.m_acbProgramSetting.m_nUsedPages = std::max(c.recorded, 0);
        m_boxes.Clear();
        // An answer is prepared just for the cases that expect the message.
        if (c.tooSmall)
            m_boxes.Answer(IDOK);
        CNewNodeWizard wizard(kNet, 7);
        CWizardNewNode2& page = *wizard.m_pPage2;
        // Hands the reply straight to the page, so neither the simulator nor a connection is
        // needed.
        page.OnReceivedModuleInfo(WPARAM(c.reply.size()), LPARAM(c.reply.constData()));
        EXPECT_EQ(page.SizeText(), QString::fromLatin1(c.sizeText));
        EXPECT_EQ(page.isComplete(), c.finish);
        EXPECT_EQ(m_boxes.Texts(), c.tooSmall
                                       ? QStringList({"The memory module for this TK/II is too small to "
                                                      "hold the current data stored in the Corvane "
                                                      "database."})
                                       : QStringList());
        if (c.finish) {
            // The type is kept as it stood in the reply, and is checked where Finish may use it.
            EXPECT_EQ(page.m_ucModuleType, uint8_t(c.reply[4]));
        }
    }
}

TEST_F(NewNodeWizardTest, NamesHoldTwentyFourCharacters) {
    CNewNodeWizard wizard(kNet, 7);
    QLineEdit* name = wizard.m_pPage1->m_editName;
    // Typed key by key, as an operator would. The 25th character is not taken.
    QTest::keyClicks(name, QString(25, QLatin1Char('x')));
    EXPECT_EQ(name->text(), QString(24, QLatin1Char('x')));
    EXPECT_EQ(wizard.m_pPage1->m_editChannels[0]->text(), QStringLiteral("Access_A"));
}
