// Cutting reply frames out of what a serial read delivers: frames split over reads, noise, damaged
// frames and lengths, and the bytes kept for the next read.
#include "communication/FrameScanner.h"
#include "communication/Frame.h"
#include "support/ReplyFrame.h"

#include <gtest/gtest.h>

namespace {
QList<QByteArray> FeedOneByOne(CFrameScanner& scanner, const QByteArray& bytes) {
    QList<QByteArray> frames;
    for (char c : bytes)
        frames += scanner.Feed(&c, 1);
    return frames;
}
} // namespace

TEST(FrameScanner, FindsFramesInWhateverPiecesTheyArrive) {
    const QByteArray ack = Reply(0x11, RESP_ACK);
    const QByteArray status = Reply(0x12, RESP_STATUS, QByteArray(18, 3));
    const QByteArray memory = Reply(0x11, RESP_MEMORY, QByteArray(512, char(0xA5)));
    QByteArray corrupt = status;
    corrupt[10] = char(corrupt[10] ^ 0x40);
    const QByteArray foreign = Reply(0x11, 14, ack + ack);

    struct Case {
        const char* what;
        QByteArray bytes;
        QList<QByteArray> frames;
    } cases[] = {
        {"two frames in one read", ack + status, {ack, status}},
        {"noise around frames", QByteArray("\x00\xA5\x01", 3) + memory + "\x5A" + ack, {memory, ack}},
        {"corrupted first frame", corrupt + ack, {ack}},
        {"type 14 skipped whole", foreign + status, {status}},
        {"LEN below 4", QByteArray::fromHex("a55a0003") + ack, {ack}},
        {"LEN beyond any reply", QByteArray::fromHex("a55a0fff11") + ack, {ack}},
    };
    for (const Case& c : cases) {
        CFrameScanner whole;
        EXPECT_EQ(whole.Feed(c.bytes), c.frames) << c.what;
        CFrameScanner bytewise;
        EXPECT_EQ(FeedOneByOne(bytewise, c.bytes), c.frames) << c.what << " byte by byte";
        CFrameScanner halves;
        const qsizetype half = c.bytes.size() / 2;
        QList<QByteArray> frames = halves.Feed(c.bytes.left(half));
        frames += halves.Feed(c.bytes.mid(half));
        EXPECT_EQ(frames, c.frames) << c.what << " in two reads";
    }
}

TEST(FrameScanner, KeepsOnlyWhatMayStillBecomeAFrame) {
    CFrameScanner scanner;
    const QByteArray ack = Reply(0x11, RESP_ACK);
    EXPECT_TRUE(scanner.Feed(ack.left(5)).isEmpty());
    EXPECT_EQ(scanner.PendingBytes(), 5);
    EXPECT_EQ(scanner.Feed(ack.mid(5)), QList<QByteArray>{ack});
    EXPECT_EQ(scanner.PendingBytes(), 0);

    EXPECT_TRUE(scanner.Feed(QByteArray("garbage\xA5", 8)).isEmpty());
    EXPECT_EQ(scanner.PendingBytes(), 1);
    scanner.Reset();
    EXPECT_EQ(scanner.PendingBytes(), 0);
}

TEST(FrameScanner, DamagedLengthDoesNotHoldBackLaterReplies) {
    // The LEN of the first reply was hit on the line: it now claims 2000 bytes.
    QByteArray damaged = Reply(0x11, RESP_ACK);
    damaged[2] = char(0x07);
    damaged[3] = char(0xD0);
    const QByteArray nak = Reply(0x11, RESP_NAK, QByteArray(1, NAK_TIMEOUT));
    CFrameScanner scanner;
    EXPECT_TRUE(scanner.Feed(damaged).isEmpty());
    EXPECT_TRUE(scanner.Feed(nak).isEmpty());
    EXPECT_EQ(scanner.Flush(), QList<QByteArray>{nak});
    EXPECT_EQ(scanner.PendingBytes(), 0);

    // A frame cut off by a quiet line is given up and the scanner starts clean.
    const QByteArray ack = Reply(0x11, RESP_ACK);
    EXPECT_TRUE(scanner.Feed(ack.left(6)).isEmpty());
    EXPECT_TRUE(scanner.Flush().isEmpty());
    EXPECT_EQ(scanner.PendingBytes(), 0);
}
