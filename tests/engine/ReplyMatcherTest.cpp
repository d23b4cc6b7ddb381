// Which reply ends which command, frame by frame: only a send of the command in flight that has gone
// out and is not yet answered, from its node and of its type; refusals from its node or the master;
// the answers owed to a command sent more than once; everything else stray.
#include "engine/ReplyMatcher.h"
#include "communication/Frame.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using EMatch = CReplyMatcher::EMatch;

// A frame and what it is; type kSentAgain is no frame: the command in flight is sent again and the
// write thread says so.
constexpr uint8_t kSentAgain = 0;
struct Step {
    uint8_t address;
    uint8_t type;
    EMatch match;
};

struct Case {
    const char* name;
    int owed;       // other sends of the command before (a write to A2) still to be answered
    bool lineReset; // the line was let go since
    CReplyMatcher::CFlight flight;
    std::vector<uint64_t> notices; // serials the write thread said it sent, before the first step
    std::vector<Step> steps;
};

constexpr uint64_t kSlot = 7;
constexpr uint64_t kBefore = kSlot - 1;
const CReplyMatcher::CFlight kWriteToA2{true, kSlot, 0x12, RESP_ACK};
const CReplyMatcher::CFlight kStatusOfA3{true, kSlot, 0x13, RESP_STATUS};
const CReplyMatcher::CFlight kTimeToNetA{true, kSlot, 0x1F, RESP_ACK};
const CReplyMatcher::CFlight kGivenUp{false, kSlot, 0x12, RESP_ACK};

// The write before: sent 1 + owed times, all of them out, answered once.
void AnswerTheWriteBefore(CReplyMatcher& matcher, int owed) {
    matcher.Placed(kBefore);
    matcher.Sent(kBefore);
    for (int i = 0; i < owed; ++i) {
        matcher.Resent();
        matcher.Sent(kBefore);
    }
    ASSERT_EQ(matcher.Match(0x12, RESP_ACK, {true, kBefore, 0x12, RESP_ACK}), EMatch::Answer);
    ASSERT_EQ(matcher.Answered(0x12, RESP_ACK), owed);
}

} // namespace

TEST(ReplyMatcher, AReplyEndsOnlyACommandWhoseFrameHasGoneOutFromItsNodeAndOfItsType) {
    const Case cases[] = {
        {"its answer, once",
         0,
         false,
         kWriteToA2,
         {kSlot},
         {{0x12, RESP_ACK, EMatch::Answer}, {0x12, RESP_ACK, EMatch::Stray}}},
        // The answer before repeated by the line or a converter, before this frame went out.
        {"frame not out yet", 0, false, kWriteToA2, {}, {{0x12, RESP_ACK, EMatch::Stray}}},
        {"a notice for the frame before", 0, false, kWriteToA2, {kBefore}, {{0x12, RESP_ACK, EMatch::Stray}}},
        {"given up",
         0,
         false,
         kGivenUp,
         {kSlot},
         {{0x12, RESP_ACK, EMatch::Stray}, {0x11, RESP_NAK, EMatch::Stray}}},
        {"other node, network or type first",
         0,
         false,
         kWriteToA2,
         {kSlot},
         {{0x13, RESP_ACK, EMatch::Stray},
          {0x22, RESP_ACK, EMatch::Stray},
          {0x12, RESP_STATUS, EMatch::Stray},
          {0x12, RESP_ACK, EMatch::Answer}}},
        {"refusals, each of one send",
         0,
         false,
         kStatusOfA3,
         {kSlot},
         {{0x12, RESP_NAK, EMatch::Stray},
          {0x21, RESP_NAK, EMatch::Stray},
          {0x11, RESP_NAK, EMatch::Refusal}, // the master refuses for a node that is not there
          {0x13, RESP_NAK, EMatch::Stray},   // repeated before the resend went out
          {0, kSentAgain, EMatch::Stray},
          {0x13, RESP_NAK, EMatch::Refusal},
          {0, kSentAgain, EMatch::Stray},
          {0x13, RESP_STATUS, EMatch::Answer}}},
        {"broadcast answered by a node of its network",
         0,
         false,
         kTimeToNetA,
         {kSlot},
         {{0x25, RESP_ACK, EMatch::Stray}, {0x11, RESP_ACK, EMatch::Answer}}},
        {"live events whatever is in flight",
         0,
         false,
         kGivenUp,
         {},
         {{0x15, RESP_EVENT, EMatch::Event}, {0x31, RESP_EVENT, EMatch::Event}}},
        // The write before was answered at the first of its three sends: the answers to the other two
        // come first, from its node, an answer or its own refusal.
        {"owed answers first",
         2,
         false,
         kWriteToA2,
         {kSlot},
         {{0x12, RESP_ACK, EMatch::Owed}, {0x12, RESP_NAK, EMatch::Owed}, {0x12, RESP_ACK, EMatch::Answer}}},
        {"owed answers only from the node that owes them",
         1,
         false,
         kStatusOfA3,
         {kSlot},
         {{0x11, RESP_NAK, EMatch::Refusal},
          {0x13, RESP_ACK, EMatch::Stray},
          {0x12, RESP_ACK, EMatch::Owed},
          {0x12, RESP_ACK, EMatch::Stray}}},
        {"owed answers taken before the next frame goes out",
         1,
         false,
         kWriteToA2,
         {},
         {{0x12, RESP_ACK, EMatch::Owed}, {0x12, RESP_ACK, EMatch::Stray}}},
        {"a line let go owes nothing", 2, true, kWriteToA2, {kSlot}, {{0x12, RESP_ACK, EMatch::Answer}}},
    };
    for (const Case& c : cases) {
        CReplyMatcher matcher;
        AnswerTheWriteBefore(matcher, c.owed);
        if (c.lineReset)
            matcher.Reset();
        matcher.Placed(kSlot);
        for (uint64_t serial : c.notices)
            matcher.Sent(serial);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.type == kSentAgain) {
                matcher.Resent();
                matcher.Sent(kSlot);
                continue;
            }
            EXPECT_EQ(matcher.Match(s.address, s.type, c.flight), s.match) << c.name << ", step " << i;
        }
        EXPECT_FALSE(matcher.OwesReplies()) << c.name;
    }
}

// A send asked for is owed its answer once the command is answered, even when the write thread has
// not yet said it went out: its frame may be on its way. A send answered by a refusal owes nothing.
TEST(ReplyMatcher, TheSendsAskedForAndNotAnsweredAreOwed) {
    CReplyMatcher matcher;
    matcher.Placed(5);
    matcher.Sent(5);
    matcher.Resent(); // after a time-out
    EXPECT_EQ(matcher.Match(0x12, RESP_ACK, {true, 5, 0x12, RESP_ACK}), EMatch::Answer);
    EXPECT_EQ(matcher.Answered(0x12, RESP_ACK), 1);
    EXPECT_TRUE(matcher.OwesReplies());
    matcher.Placed(6);
    EXPECT_EQ(matcher.Match(0x12, RESP_ACK, {true, 6, 0x12, RESP_ACK}), EMatch::Owed);
    EXPECT_FALSE(matcher.OwesReplies());

    matcher.Sent(6);
    EXPECT_EQ(matcher.Match(0x11, RESP_NAK, {true, 6, 0x12, RESP_ACK}), EMatch::Refusal);
    matcher.Resent();
    matcher.Sent(6);
    EXPECT_EQ(matcher.Match(0x12, RESP_ACK, {true, 6, 0x12, RESP_ACK}), EMatch::Answer);
    EXPECT_EQ(matcher.Answered(0x12, RESP_ACK), 0);
    EXPECT_FALSE(matcher.OwesReplies());
}
