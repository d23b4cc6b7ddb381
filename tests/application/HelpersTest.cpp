// The application's small helpers: the operator's rights check, the message box with a formatted
// text and the last error, and the reset of the programming target.
#include "application/CVApp.h"
#include "application/ProgramHelpers.h"
#include "support/ScriptedMessageBox.h"

#include <cerrno>
#include <gtest/gtest.h>

// Runs the three helpers against the program's global objects and compares what they leave there
// or show. The rights table sets theApp.m_operator row by row, and the default operator is put
// back at the end because the object outlives the test. In the table an index of -1 grants rights
// 0 to 5 even with the administrator flag cleared, while right 6 follows that flag alone.
TEST(RightsTest, AfxCanOperatorDo) {
    struct Case {
        const char* who;
        int index;
        int administrator;
        int rights[6];
        bool expected[7]; // rights 0-5, then 6 (administrator functions)
    } cases[] = {
        {"nobody logged in", -1, 1, {}, {true, true, true, true, true, true, true}},
        {"log-in skipped, flag cleared", -1, 0, {}, {true, true, true, true, true, true, false}},
        {"administrator", 4, 1, {}, {true, true, true, true, true, true, true}},
        {"all six rights", 2, 0, {1, 1, 1, 1, 1, 1}, {true, true, true, true, true, true, false}},
        {"reports and doors", 3, 0, {0, 1, 0, 1, 0, 0}, {false, true, false, true, false, false, false}},
        {"no right", 0, 0, {}, {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        theApp.m_operator = COperator();
        theApp.m_operator.m_nIndex = c.index;
        theApp.m_operator.m_bAdministrator = c.administrator;
        std::copy(std::begin(c.rights), std::end(c.rights), theApp.m_operator.m_anRights);
        for (int n = 0; n <= 6; ++n)
            EXPECT_EQ(AfxCanOperatorDo(n), c.expected[n]) << c.who << ", right " << n;
        // Numbers outside 0 to 6 are refused even for an administrator and with nobody logged in,
        // so the range counts before the blanket grant.
        EXPECT_FALSE(AfxCanOperatorDo(7)) << c.who;
        EXPECT_FALSE(AfxCanOperatorDo(-1)) << c.who;
    }
    theApp.m_operator = COperator();
}

TEST(HelpersTest, MessageBoxFAndShowLastError) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // The inserted path itself holds "%s", which must come out as it is: inserted text is not
    // scanned again for placeholders.
    MessageBoxF(QStringLiteral("Unable to open %s."), QStringLiteral("/a/%s b.mdb"));
    // One argument for two placeholders: "%%" becomes "%", the first %s takes "A", and the rest
    // stays as typed.
    MessageBoxF(QStringLiteral("100%% of %s, not %s or %d"), QStringLiteral("A"));
    // Set directly before the call, since other library calls in between may overwrite errno.
    errno = ENOENT;
    ShowLastError();

    ASSERT_EQ(boxes.Count(), 3);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Unable to open /a/%s b.mdb."));
    EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_OK));
    EXPECT_EQ(boxes.Boxes()[1].text, QStringLiteral("100% of A, not %s or %d"));
    EXPECT_EQ(boxes.Boxes()[2].text, QStringLiteral("No such file or directory"));
    EXPECT_EQ(boxes.Boxes()[2].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.Boxes()[2].type, unsigned(MB_OK | MB_ICONINFORMATION));
}

TEST(HelpersTest, ResetProgramTargetClearsAllThreeFields) {
    g_programTarget.m_nCount = 1;
    g_programTarget.m_ucNet = 2;
    g_programTarget.m_ucNode = 5;
    ResetProgramTarget();
    EXPECT_EQ(g_programTarget.m_nCount, 0);
    EXPECT_EQ(g_programTarget.m_ucNet, 0);
    EXPECT_EQ(g_programTarget.m_ucNode, 0);
}
