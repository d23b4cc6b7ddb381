// tksim's AT front end on its own: what a modem answers, and when "+++" is data.
#include "SimModem.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

// Without a time argument a command runs at the clock's epoch, so tests that ignore timing keep
// one instant; bytes passed on to the call are dropped here.
QByteArray Command(CSimModem& modem, const QByteArray& line, CSimModem::Clock::time_point now = {}) {
    return modem.Receive(line, now).reply;
}
} // namespace

TEST(SimModem, DialResultsFollowTheExtendedResultLevel) {
    struct Case {
        CSimModem::Outcome outcome;
        const char* x1;
        const char* x4;
    };
    const Case cases[] = {
        {CSimModem::Outcome::Busy, "NO CARRIER", "BUSY"},
        {CSimModem::Outcome::NoDialTone, "NO CARRIER", "NO DIALTONE"},
        {CSimModem::Outcome::NoAnswer, "NO ANSWER", "NO ANSWER"},
        {CSimModem::Outcome::Error, "ERROR", "ERROR"},
        {CSimModem::Outcome::Connect, "CONNECT 9600", "CONNECT 9600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x4);
        CSimModem modem;
        modem.SetOutcome(c.outcome);
        // Echo is on until E0 takes effect, after its own line.
        EXPECT_EQ(Command(modem, "ATE0\r"), "ATE0\r\r\nOK\r\n");
        EXPECT_EQ(Command(modem, "ATDT5551234\r"), QByteArray("\r\n") + c.x1 + "\r\n");
        // A Connect outcome leaves the modem online, where "ATX4" would be taken as call data
        // instead of a command.
        modem.Drop();
        EXPECT_EQ(Command(modem, "ATX4\r"), "\r\nOK\r\n");
        EXPECT_EQ(Command(modem, "ATDT5551234\r"), QByteArray("\r\n") + c.x4 + "\r\n");
    }
}

TEST(SimModem, FactoryProfileUndoesWhatCameBeforeItInTheSameLineOnly) {
    CSimModem modem;
    modem.SetOutcome(CSimModem::Outcome::Busy);
    EXPECT_EQ(Command(modem, "ATE0X4\r"), "ATE0X4\r\r\nOK\r\n");
    // E0 is still in force while this line arrives, so its own text is not echoed; echo returns
    // with the next line.
    EXPECT_EQ(Command(modem, "AT&F\r"), "\r\nOK\r\n");
    EXPECT_EQ(Command(modem, "ATDT1\r"), "ATDT1\r\r\nNO CARRIER\r\n") << "echo and X1 again";
    // Commands run left to right: &F resets first, then E0 and X4 hold, so the next dial answers
    // BUSY without echo.
    EXPECT_EQ(Command(modem, "AT&FE0V1Q0X4&C1&D2\r"), "AT&FE0V1Q0X4&C1&D2\r\r\nOK\r\n");
    EXPECT_EQ(Command(modem, "ATDT1\r"), "\r\nBUSY\r\n");
}

TEST(SimModem, EscapeNeedsTheGuardTimesAndHangUpEndsTheCall) {
    CSimModem modem;
    modem.SetGuardMs(100);
    const auto t0 = CSimModem::Clock::now();
    Command(modem, "ATE0\r", t0);
    const CSimModem::Output connect = modem.Receive("ATDT1\r\xa5\x5a", t0);
    EXPECT_EQ(connect.reply, "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(connect.data, "\xa5\x5a") << "bytes after the dial belong to the call";
    ASSERT_TRUE(modem.Online());

    // "+++" right after data, or followed by more data within the guard time, is data.
    EXPECT_EQ(modem.Receive("+++", t0 + 50ms).data, "+++");
    // 150 ms have passed since the last data, more than the guard of 100, so the modem holds the
    // "+++" back as a possible escape.
    EXPECT_TRUE(modem.Receive("+++", t0 + 200ms).data.isEmpty());
    // Data after only 50 ms disproves the escape, and the held characters go out ahead of it, in
    // order.
    EXPECT_EQ(modem.Receive("x", t0 + 250ms).data, "+++x");
    EXPECT_TRUE(modem.Online());

    EXPECT_TRUE(modem.Receive("+++", t0 + 400ms).data.isEmpty());
    EXPECT_TRUE(modem.Tick(t0 + 450ms).isEmpty());
    // Exactly 100 ms after the "+++" is enough: the guard time includes its end.
    EXPECT_EQ(modem.Tick(t0 + 500ms), "\r\nOK\r\n");
    EXPECT_FALSE(modem.Online());
    EXPECT_EQ(Command(modem, "ATH0\r", t0 + 600ms), "\r\nOK\r\n");
    EXPECT_FALSE(modem.Drop()) << "no call left to drop";
    // Call data and the escape are not recorded as command lines.
    EXPECT_EQ(modem.CommandLines(), QStringList({"ATE0", "ATDT1", "ATH0"}));
}
