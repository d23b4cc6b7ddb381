// The platform's services: message boxes (scripted, headless and their default answers), the
// Windows code page conversion, and the clock with its timer scale.
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/MessageBox.h"
#include "support/ScriptedMessageBox.h"

#include <gtest/gtest.h>

// The default button is counted in the order of the box's buttons, the first if no flag names one:
// MB_DEFBUTTON3 with Yes, No and Cancel gives IDCANCEL. An icon flag in the same value must not
// change the answer.
TEST(MessageBoxTest, DefaultAnswerFollowsTheDefaultButton) {
    struct Case {
        unsigned int type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultAnswer(c.type), c.answer) << c.type;
}

// AfxMessageBox is not handed the scripted box, so creating it is what puts it in place. The
// answer has to be queued before the call that takes it.
TEST(MessageBoxTest, ScriptedServiceRecordsTextsAndAnswersFromItsQueue) {
    ScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("The Talk Time has changed.\nSave the changes?"), MB_YESNO), IDNO);
    // Stops the test here if nothing was recorded, since the next lines index the first entry.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("The Talk Time has changed.\nSave the changes?"));
    EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_YESNO));
}

TEST(MessageBoxTest, HeadlessServiceWritesTheTaskLogAndTakesTheDefault) {
    CHeadlessMessageBoxService headless;
    QString logged;
    headless.SetTaskLog([&](const QString& text) { logged += text; });
    EXPECT_EQ(
        headless.Show(QStringLiteral("Error downloading the node."), QString(), MB_YESNO | MB_DEFBUTTON2),
        IDNO);
    EXPECT_EQ(logged, QStringLiteral("\nError downloading the node."));
}

TEST(Codec1252Test, RoundTripsTheHighHalfAndReplacesTheUnmappable) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // All 256 byte values must survive, including the five that Windows-1252 leaves unassigned,
    // such as 81.
    EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
    EXPECT_EQ(FromCp1252(QByteArray("\x80\x9f\xe9", 3)), QString::fromUtf8("€Ÿé"));
    EXPECT_EQ(ToCp1252(QString::fromUtf8("a\u4e2db")), QByteArray("a?b"));
}

// The width is exact: 6 adds two blanks to Door, and 24 drops the y and z of the alphabet, with no
// end mark.
TEST(Codec1252Test, FixedFieldsAreCutAndBlankPadded) {
    EXPECT_EQ(FixedCp1252(QStringLiteral("Door"), 6), QByteArray("Door  "));
    EXPECT_EQ(FixedCp1252(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 24),
              QByteArray("abcdefghijklmnopqrstuvwx"));
}

TEST(ClockTest, FixedTimeAdvancesAndTimersScale) {
    QDateTime t(QDate(2026, 3, 29), QTime(1, 59, 0));
    CClock::SetNow(t);
    CClock::Advance(60);
    EXPECT_EQ(CClock::Now(), t.addSecs(60));
    // A null time ends the fixed one. Its own year would be 0, so the check shows that Now does
    // not hand it back.
    CClock::SetNow(QDateTime());
    EXPECT_GT(CClock::Now().date().year(), 2000);

    CClock::SetTimerScale(0.01);
    EXPECT_EQ(CClock::ScaleMs(10000), 100);
    // 1 ms times 0.01 would round to 0, but a scaled time stays at least 1 here.
    EXPECT_EQ(CClock::ScaleMs(1), 1);
    // The scale is shared by the whole program, so it is put back for the tests that follow.
    CClock::SetTimerScale(1.0);
    EXPECT_EQ(CClock::ScaleMs(750), 750);
}
