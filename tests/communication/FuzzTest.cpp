// Bounded fuzz of what the line delivers: damaged reply frames through the frame scanner and damaged
// modem answers through the result parser, a fixed number of inputs from a fixed seed.

#include "communication/Frame.h"
#include "communication/FrameScanner.h"
#include "communication/Modem.h"
#include "support/FuzzMutation.h"

#include <QList>
#include <gtest/gtest.h>

namespace {
QByteArray Reply(uint8_t address, uint8_t type, const QByteArray& data = {}) {
    const int len = int(data.size()) + 4;
    QByteArray frame(len + 4, 0);
    frame[2] = char(len >> 8);
    frame[3] = char(len & 0xFF);
    frame[4] = char(address);
    frame[5] = char(type);
    frame.replace(6, data.size(), data);
    AppendFrameCrc(reinterpret_cast<uint8_t*>(frame.data()));
    return frame;
}

// What every frame the scanner hands on must be: a whole frame of a reply type with a length a
// controller sends and a good CRC.
void ExpectSoundFrame(const QByteArray& frame, const QByteArray& input) {
    ASSERT_GE(frame.size(), FRAME_OVERHEAD + FRAME_MIN_LEN);
    EXPECT_EQ(uint8_t(frame[0]), FRAME_HEADER_1);
    EXPECT_EQ(uint8_t(frame[1]), FRAME_HEADER_2);
    const int len = uint8_t(frame[2]) << 8 | uint8_t(frame[3]);
    EXPECT_GE(len, FRAME_MIN_LEN);
    EXPECT_LE(len, FRAME_MAX_RECEIVE_LEN);
    EXPECT_EQ(frame.size(), len + FRAME_OVERHEAD);
    EXPECT_TRUE(CheckFrameCrc(reinterpret_cast<const uint8_t*>(frame.constData()) + FRAME_OVERHEAD, len));
    const auto type = uint8_t(frame[5]);
    EXPECT_TRUE(type >= RESP_EVENT && type <= RESP_NAK) << int(type);
    EXPECT_TRUE(input.contains(frame)) << "a frame is bytes that arrived, never made up";
}
} // namespace

// Whatever arrives, the scanner hands on only sound frames, keeps less than one longest reply
// waiting, and finds the same frames however the reads cut the bytes.
TEST(FrameScannerFuzz, DamagedRepliesGiveOnlySoundFrames) {
    const QByteArray sample = QByteArray("\x00\x11", 2) + Reply(0x11, RESP_ACK) +
                              Reply(0x12, RESP_STATUS, QByteArray(STATUS_RECORD_SIZE, 3)) +
                              Reply(0x11, RESP_MEMORY, QByteArray(128, char(0xA5))) +
                              Reply(0x21, RESP_LOG, QByteArray(1 + 2 * LOG_RECORD_SIZE, 7)) +
                              Reply(0x11, 14, QByteArray("\xA5\x5A", 2)) + Reply(0x13, RESP_NAK, "\x01") +
                              Reply(0x14, RESP_EVENT, QByteArray(6, 0x10));
    CFuzzMutator mutator(20261218);
    for (int n = 0; n < 3000; ++n) {
        const QByteArray input = mutator.Mutate(sample);
        CFrameScanner whole;
        QList<QByteArray> frames = whole.Feed(input);
        EXPECT_LT(whole.PendingBytes(), FRAME_MAX_RECEIVE_LEN + FRAME_OVERHEAD);
        frames += whole.Flush();
        EXPECT_EQ(whole.PendingBytes(), 0);
        for (const QByteArray& frame : frames)
            ExpectSoundFrame(frame, input);

        CFrameScanner pieces;
        QList<QByteArray> pieceFrames;
        for (qsizetype at = 0; at < input.size();) {
            const int length = 1 + mutator.Below(40);
            pieceFrames += pieces.Feed(input.mid(at, length));
            EXPECT_LT(pieces.PendingBytes(), FRAME_MAX_RECEIVE_LEN + FRAME_OVERHEAD);
            at += length;
        }
        pieceFrames += pieces.Flush();
        EXPECT_EQ(pieceFrames, frames) << "input " << n << ": " << input.toHex().constData();
        if (HasFailure())
            break;
    }
}

// A damaged answer is always one result, read the same whatever its case and the blanks and line
// ends around it; only a blank line or the modem's echo of a command is no result.
TEST(ModemAnswerFuzz, DamagedAnswersAreReadWhateverTheirCaseAndBlanks) {
    const QByteArray samples[] = {
        "OK",   "CONNECT 9600", "CONNECT",   "RING", "NO CARRIER",         "ERROR",
        "BUSY", "NO DIALTONE",  "NO ANSWER", "0",    "AT&FE0V1Q0X4&C1&D2", "ATDT5551234",
        "12",   "NO DIAL TONE"};
    CFuzzMutator mutator(4242);
    for (int n = 0; n < 4000; ++n) {
        const QByteArray line = mutator.Mutate(samples[mutator.Below(int(std::size(samples)))]);
        const ModemResult result = ParseModemResult(line);
        EXPECT_EQ(ParseModemResult(" \t" + line.toLower() + "\r\n"), result) << line.toHex().constData();
        EXPECT_EQ(ParseModemResult(line.toUpper()), result) << line.toHex().constData();
        const QByteArray text = line.trimmed().toUpper();
        EXPECT_EQ(result == ModemResult::None, text.isEmpty() || text.startsWith("AT"))
            << line.toHex().constData();
        if (HasFailure())
            break;
    }
}
