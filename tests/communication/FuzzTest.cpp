// Bounded fuzz of what the line delivers: damaged reply frames through the frame scanner, damaged
// modem answers through the result parser, and the modem's answers cut into any reads through the
// modem link, a fixed number of inputs from a fixed seed.

#include "communication/DialingSettings.h"
#include "communication/Frame.h"
#include "communication/FrameScanner.h"
#include "communication/Modem.h"
#include "communication/UserMessages.h"
#include "support/FuzzMutation.h"
#include "support/PtyPair.h"
#include "support/ReplyFrame.h"
#include "support/ScopedState.h"
#include "support/StatusRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace {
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

namespace {
class ModemOnPty : public IModemHost {
public:
    const CDialingSettings& DialingSettings() override { return settings; }
    bool IsUnattendedRun() override { return false; }
    void OnCallDisconnected() override {}
    CDialingSettings settings;
};

// Bytes not yet read from the terminal's side the modem link reads.
int Unread(int fd) {
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// Runs the event loop until the condition holds; the bound only stops a hung test.
template <typename F>
bool Await(F condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The modem's side of the line: what the link wrote, and answers written in pieces, each read by
// the link before the next is written, so the pieces are the reads the link gets.
class ModemEnd {
public:
    explicit ModemEnd(const PtyPair& pty) : m_pty(pty) {}
    bool AwaitCommand(const QByteArray& command) {
        return Await([&] {
            m_heard += ReadAvailable(m_pty.MasterFd(), 0);
            const qsizetype at = m_heard.indexOf(command);
            if (at < 0)
                return false;
            m_heard.remove(0, at + command.size());
            return true;
        });
    }
    // Stops early once the call is decided: the link no longer reads what is left.
    template <typename F>
    bool Answer(const QByteArray& bytes, const QList<int>& pieces, F decided) {
        qsizetype at = 0;
        for (int length : pieces) {
            if (decided())
                return true;
            if (!WriteAll(m_pty.MasterFd(), bytes.mid(at, length)))
                return false;
            at += length;
            if (!Await([&] { return Unread(m_pty.SlaveFd()) == 0 || decided(); }))
                return false;
        }
        return true;
    }

private:
    const PtyPair& m_pty;
    QByteArray m_heard;
};
} // namespace

// The modem's answers arrive cut anywhere, between blank lines, echoed commands and endless lines,
// with any line ends: the call goes exactly as when each answer arrives whole on its own line, and a
// piece of an overlong line is never taken for an answer.
TEST(ModemLineFuzz, AnswersCutAnywhereGiveTheCallTheyGiveWhole) {
    const struct {
        QByteArray answer;
        QStringList events; // at the dialog
    } calls[] = {
        {"CONNECT 9600", {"7", "8", "10", "11"}},
        {"BUSY", {"7", "8", "10", "9", "Disconnected: Busy", "12", "6"}},
        {"NO CARRIER", {"7", "8", "10", "Disconnected: No Answer", "12", "6"}},
        {"NO DIALTONE", {"7", "8", "10", "Disconnected: No Dial Tone", "12", "6"}},
        {"ERROR", {"7", "8", "10", "net error 80000048"}},
    };
    const QByteArray ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n"};
    const QByteArray words[] = {"OK", "CONNECT 9600", "BUSY", "ERROR", "NO CARRIER", "1"};
    PtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    ModemOnPty host;
    host.settings.m_astrModemDevices = {pty.SlavePath()};
    CScopedHost<IModemHost> hostInstalled(&host);
    // A failed call leaves its reason for the connector, as the program does.
    CSavedValue<int> reason(g_nDisconnectReason);
    CFuzzMutator mutator(1218);
    // Lines that are no answer, and then the answer, each with any line end.
    // Where an overlong line's last word starts: a read that ends there is the telling cut.
    QList<qsizetype> wordsAt;
    const auto lines = [&](const QByteArray& answer) {
        QByteArray bytes;
        wordsAt.clear();
        for (int n = mutator.Below(4); n > 0; --n) {
            switch (mutator.Below(3)) {
            case 0: // blanks
                bytes += QByteArray(mutator.Below(4), ' ');
                break;
            case 1: { // the modem's echo of a command
                QByteArray echo = mutator.Mutate("AT&FE0V1Q0X4&C1&D2");
                echo.replace('\r', ' ').replace('\n', ' ');
                bytes += "AT" + echo;
                break;
            }
            default: { // longer than any answer, ending like one
                QByteArray noise(CModem::MAX_RESULT_LINE + 1 + mutator.Below(600), 'x');
                for (char& c : noise)
                    c = char(' ' + mutator.Below(95));
                bytes += noise;
                wordsAt << bytes.size();
                bytes += words[mutator.Below(int(std::size(words)))];
                break;
            }
            }
            bytes += ends[mutator.Below(int(std::size(ends)))];
        }
        return bytes + answer + ends[mutator.Below(int(std::size(ends)))];
    };
    const auto pieces = [&](const QByteArray& bytes) {
        QList<int> cut;
        for (qsizetype at = 0; at < bytes.size();) {
            qsizetype length = 1 + mutator.Below(mutator.Below(4) == 0 ? 600 : 12);
            for (qsizetype word : wordsAt)
                if (word > at && word < at + length && mutator.Below(2) == 0)
                    length = word - at;
            cut << int(length);
            at += length;
        }
        return cut;
    };
    for (int n = 0; n < 300; ++n) {
        const auto& call = calls[mutator.Below(int(std::size(calls)))];
        StatusRecorder dialog;
        CModem modem;
        modem.m_hWnd = &dialog;
        ModemEnd end(pty);
        ASSERT_TRUE(modem.Dial(QStringLiteral("5551234"), 0));
        ASSERT_TRUE(end.AwaitCommand(CModem::INIT_COMMAND));
        const QByteArray ok = lines("OK");
        ASSERT_TRUE(end.Answer(ok, pieces(ok), [] { return false; })) << n;
        ASSERT_TRUE(end.AwaitCommand("ATDT5551234\r")) << n << ": " << ok.toHex().constData();
        const QByteArray answer = lines(call.answer);
        ASSERT_TRUE(end.Answer(answer, pieces(answer), [&] {
            return dialog.events.size() >= call.events.size();
        })) << n;
        // The end of a call reaches the dialog through its queue.
        Await([&] { return dialog.events.size() >= call.events.size(); });
        EXPECT_EQ(dialog.events.join(u'|'), call.events.join(u'|'))
            << n << ": " << ok.toHex().constData() << " / " << answer.toHex().constData();
        {
            // The guard times of the escape are no part of what is tested here.
            CScopedTimerScale quick(0.001);
            modem.HangUp();
        }
        ReadAvailable(pty.MasterFd(), 0);
        if (HasFailure())
            break;
    }
}
