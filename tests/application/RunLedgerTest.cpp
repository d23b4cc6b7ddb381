// The run ledger concludes a network's result from what its controllers confirmed: a run of events
// either ends in "passed" or it does not, and the task log names the controllers that failed it.
#include "application/RunLedger.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Events = std::function<void(CRunLedger&)>;

// Each case feeds a new CRunLedger a list of events for network A, then compares the outcome, the
// log lines and the exit code drawn from them. To pass, a run needs a connection, the confirmation
// its kind asks for (logs read, or the time set) and no controller still owing its image. A
// failure once recorded stays, whatever good news follows or came before. Networks and controllers
// are numbered from 1, but NetTried takes its controllers as a bit mask.
struct Case {
    const char* what;
    RunKind kind;
    Events events;
    NetOutcome result; // of network A
    const char* lines; // the task log's result lines
};

// Network A, whose controllers 1 and 2 the run reached.
void Reached(CRunLedger& l, unsigned controllers = 0b01) {
    // Bit 0 is controller 1. The default mask therefore names node A1 alone, and a case that also
    // needs A2 passes 0b11.
    l.NetTried(1, controllers);
}

} // namespace

TEST(RunLedgerTest, OnlyWhatEveryControllerConfirmedEndsInPassed) {
    const Case cases[] = {
        {"nothing happened", RunKind::Update, [](CRunLedger&) {}, NetOutcome::NotTried, ""},
        {"reached, its log read", RunKind::Update,
         [](CRunLedger& l) {
             Reached(l);
             l.LogRead(1, 1);
         },
         NetOutcome::Passed, "\nNet A passed."},
        {"reached and nothing more", RunKind::Update, [](CRunLedger& l) { Reached(l); }, NetOutcome::Failed,
         "\nNet A: the event log of node A1 was not read.\nNet A failed."},
        {"reached without a controller", RunKind::TimeSet,
         [](CRunLedger& l) {
             // An empty mask means that the network was tried but no controller answered. The
             // TimeSet that follows cannot make up for that.
             l.NetTried(1, 0);
             l.TimeSet(1);
         },
         NetOutcome::Failed, "\nNet A set time failed."},
        {"a second controller's log not asked", RunKind::Update,
         [](CRunLedger& l) {
             // Both controllers were reached and one log was read. The line names A2 only, since
             // A1 did its part.
             Reached(l, 0b11);
             l.LogRead(1, 1);
         },
         NetOutcome::Failed, "\nNet A: the event log of node A2 was not read.\nNet A failed."},
        {"writes queued, never acknowledged", RunKind::Update,
         [](CRunLedger& l) {
             // Writes may be queued before the connection is made. They stay open until an
             // acknowledgement comes, and a log that was read does not stand in for it.
             l.WritesQueued(1, 1);
             Reached(l);
             l.LogRead(1, 1);
         },
         NetOutcome::Failed, "\nNet A: node A1 does not hold its image.\nNet A failed."},
        {"writes queued and acknowledged", RunKind::Update,
         [](CRunLedger& l) {
             l.WritesQueued(1, 1);
             Reached(l);
             l.WritesAcknowledged(1, 1);
             l.LogRead(1, 1);
         },
         NetOutcome::Passed, "\nNet A passed."},
        {"image owed, an unlock acknowledged after dropped writes", RunKind::Update,
         [](CRunLedger& l) {
             // An acknowledgement settles writes that were queued. No image was queued here, so
             // the debt remains.
             Reached(l);
             l.ImageOwed(1, 1);
             l.WritesAcknowledged(1, 1);
             l.LogRead(1, 1);
         },
         NetOutcome::Failed, "\nNet A: node A1 does not hold its image.\nNet A failed."},
        {"image owed, only a change waiting", RunKind::Update,
         [](CRunLedger& l) {
             // The acknowledged writes were a change, not the whole image, so they do not settle
             // the debt either.
             Reached(l);
             l.ImageOwed(1, 1);
             l.WritesQueued(1, 1);
             l.WritesAcknowledged(1, 1);
             l.LogRead(1, 1);
         },
         NetOutcome::Failed, "\nNet A: node A1 does not hold its image.\nNet A failed."},
        {"image owed, queued whole and acknowledged", RunKind::Update,
         [](CRunLedger& l) {
             // ImageQueued followed by the acknowledgement is the pair that settles an owed image.
             // The log may be read before that.
             Reached(l);
             l.LogRead(1, 1);
             l.ImageOwed(1, 1);
             l.ImageQueued(1, 1);
             l.WritesAcknowledged(1, 1);
         },
         NetOutcome::Passed, "\nNet A passed."},
        {"log not read, then a reply read", RunKind::Update,
         [](CRunLedger& l) {
             // LogNotRead sticks: a later LogRead for the same controller does not take it back.
             Reached(l);
             l.LogNotRead(1, 1);
             l.LogRead(1, 1);
         },
         NetOutcome::Failed, "\nNet A: the event log of node A1 was not read.\nNet A failed."},
        {"not reached, then reached", RunKind::Update,
         [](CRunLedger& l) {
             // NotReached fails the network from either side of a good run, as this case and the
             // next show. No controller is named, because the network as a whole was missed.
             l.NotReached(1);
             Reached(l);
             l.LogRead(1, 1);
         },
         NetOutcome::Failed, "\nNet A failed."},
        {"reached and read, then not reached", RunKind::Update,
         [](CRunLedger& l) {
             Reached(l);
             l.LogRead(1, 1);
             l.NotReached(1);
         },
         NetOutcome::Failed, "\nNet A failed."},
        {"images not rebuilt", RunKind::Update, [](CRunLedger& l) { l.RebuildFailed(1); }, NetOutcome::Failed,
         "\nNet A failed."},
        {"time set", RunKind::TimeSet,
         [](CRunLedger& l) {
             // A time run asks for no event log, so the missing LogRead does not matter here.
             Reached(l);
             l.TimeSet(1);
         },
         NetOutcome::Passed, "\nNet A time set."},
        {"time set without a connection", RunKind::TimeSet, [](CRunLedger& l) { l.TimeSet(1); },
         NetOutcome::Failed, "\nNet A set time failed."},
        {"time not set, then set", RunKind::TimeSet,
         [](CRunLedger& l) {
             Reached(l);
             l.TimeNotSet(1);
             l.TimeSet(1);
         },
         NetOutcome::Failed, "\nNet A set time failed."},
        {"time set, an image owed", RunKind::TimeSet,
         [](CRunLedger& l) {
             // An owed image fails a time run too, although the time itself was set.
             Reached(l);
             l.TimeSet(1);
             l.ImageOwed(1, 1);
         },
         NetOutcome::Failed, "\nNet A: node A1 does not hold its image.\nNet A set time failed."},
        {"read, then stopped", RunKind::Update,
         [](CRunLedger& l) {
             // Everything an update needs was confirmed before the stop, and the run still counts
             // as failed.
             Reached(l);
             l.LogRead(1, 1);
             l.Stop(RunStop::FromOutside, 0b1);
         },
         NetOutcome::Failed, "\n<stop>\nNet A failed."},
    };
    // A fixed moment, so that the date and time in the stop line can be compared as text.
    const QDateTime stoppedAt(QDate(2026, 12, 18), QTime(6, 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new ledger for each case, since failures stick.
        CRunLedger ledger;
        c.events(ledger);
        EXPECT_EQ(ledger.Result(1, c.kind), c.result);
        QString lines = ledger.ResultLines(c.kind, stoppedAt);
        // Swaps the long stop line for the short mark used in the table. Only the exact wording
        // and date format are replaced, so a change in either still fails the case. Cases without
        // a stop are not affected.
        lines.replace(
            QStringLiteral("December 18, 2026 06:30 Stopped from outside before the auto-update ended"),
            QStringLiteral("<stop>"));
        EXPECT_EQ(lines.toStdString(), c.lines);
        // A network that was not tried gives exit code 0, the same as one that passed.
        EXPECT_EQ(ledger.ExitCode(c.kind), c.result == NetOutcome::Failed ? 1 : 0);
        // No other network has a result.
        for (uint8_t net = 2; net <= 8; ++net)
            EXPECT_EQ(ledger.Result(net, c.kind), NetOutcome::NotTried);
    }
}
