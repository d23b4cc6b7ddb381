// Framing commands for the wire, and the frame CRC. Framing shows no box: a command that cannot
// be framed comes back with its reason, for the user-interface thread to show.

#include "communication/Frame.h"

#include "communication/CommCommand.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"

// Turns a command record into the bytes for the line and computes the CRC that frames carry.
// BuildPacket picks the data bytes by command code, lays out the frame around them, and lets
// AppendFrameCrc fill in the header and CRC. Only after that does it update the two shared
// variables here, so a refused command leaves them as they were. They are atomic because they are
// written by whichever thread does the framing and may be read by others. The starting type 0
// matches no command code.
std::atomic<SentType> g_ucLastSentType{SentType{0, 0xFF, 0xFF, 0}};
std::array<std::atomic<bool>, 9> g_bNodeLockedOut{};

// Handles a whole byte per step without a table. For the single byte 01, t becomes 11 hex and the
// CRC 1189 hex.
uint16_t FrameCrc(const uint8_t* data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        uint16_t t = uint16_t(data[i] ^ (crc & 0xFF));
        t = uint16_t(t ^ ((t << 4) & 0xFF));
        crc = uint16_t((crc >> 8) ^ (t << 8) ^ (t << 3) ^ (t >> 4));
    }
    return crc;
}

// LEN must already be in bytes 2-3 and be at least 2, because it fixes where the CRC goes. With
// LEN 4 the CRC covers bytes 4-5 and lands in bytes 6-7.
void AppendFrameCrc(uint8_t* frame) {
    frame[0] = FRAME_HEADER_1;
    frame[1] = FRAME_HEADER_2;
    const int len = frame[2] << 8 | frame[3];
    const uint16_t crc = FrameCrc(frame + 4, size_t(len - 2));
    frame[len + 2] = uint8_t(crc >> 8);
    frame[len + 3] = uint8_t(crc & 0xFF);
}

bool CheckFrameCrc(const uint8_t* address, int len) {
    // A smaller len would make len - 2 negative, which turns into a huge size_t.
    if (len < 2)
        return false;
    const uint16_t crc = FrameCrc(address, size_t(len - 2));
    return address[len - 2] == uint8_t(crc >> 8) && address[len - 1] == uint8_t(crc & 0xFF);
}

QString FrameBuild::ErrorText() const {
    // A code outside the table has no text of its own.
    return error == CorruptPacket || error == MissingData ? QStringLiteral("Corrupt packet.") : QString();
}

std::array<uint8_t, 6> SetTimeData(const QDateTime& now, const QTimeZone& zone, uint8_t clockChoice,
                                   int8_t hoursOffset) {
    QDateTime wall;
    const QDateTime utc = now.toUTC();
    if (clockChoice == 0x81) {
        wall = utc.toTimeZone(zone);
    } else {
        // Standard time: the zone's bias without daylight saving.
        wall = utc.toOffsetFromUtc(zone.standardTimeOffset(utc));
    }
    // The offset is added before date and time are taken apart, so it carries over midnight. In
    // standard time, 23:30 on 31 December 2024 with an offset of 1 gives minute 30, hour 0, day 1,
    // month 1, year 25.
    wall = wall.addSecs(qint64(hoursOffset) * 3600);
    const QDate date = wall.date();
    const QTime time = wall.time();
    return {0x80,
            uint8_t(time.minute()),
            uint8_t(time.hour()),
            uint8_t(date.day()),
            uint8_t(date.month()),
            uint8_t(date.year() - 2000)};
}

FrameBuild BuildPacket(const CCommCommand& command) {
    FrameBuild result;
    const int code = command.ucCmd;
    const uint8_t* data = command.Data();
    const int dataLength = command.DataLength();
    QByteArray body; // the data bytes

    switch (code) {
    case LOGIN_COMMAND: {
        // The password goes out last character first, in exactly six bytes. "1234" becomes two
        // zero bytes, then 4, 3, 2, 1; characters after the sixth are not sent.
        const QByteArray password = ToCp1252(command.strPayload);
        for (int i = 5; i >= 0; --i)
            body.append(i < password.size() ? password[i] : char(0));
        break;
    }
    case STATUS_COMMAND:
    case ACK_COMMAND:
        break;
    case READ_MEMORY_COMMAND:
    case POLL_COMMAND: {
        // Bytes in the record beyond this count are left out of the frame.
        const int count = code == READ_MEMORY_COMMAND ? 5 : 6;
        if (dataLength < count) {
            result.error = FrameBuild::MissingData;
            return result;
        }
        body = QByteArray(reinterpret_cast<const char*>(data), count);
        break;
    }
    case READ_LOG_COMMAND:
        // The record carries nothing for these bytes.
        body = QByteArray(5, 0);
        break;
    case SET_TIME_COMMAND: {
        if (dataLength < 2) {
            result.error = FrameBuild::MissingData;
            return result;
        }
        // The clock is read while framing, so time spent waiting in a queue does not make the sent
        // time stale. The second byte is signed: FB hex is an offset of -5 hours.
        const auto bytes = SetTimeData(CClock::Now(), QTimeZone::systemTimeZone(), data[0], int8_t(data[1]));
        body = QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        break;
    }
    case WRITE_MEMORY_COMMAND: {
        if (dataLength < 5) {
            result.error = FrameBuild::MissingData;
            return result;
        }
        // The block length is big-endian in data bytes 3-4. LEN will be count + 9: five leading
        // data bytes, the block, and the four of FRAME_MIN_LEN. A count of 591 gives 600 and
        // passes; 592 is refused.
        const int count = data[3] << 8 | data[4];
        if (count + 9 > FRAME_MAX_SEND_LEN) {
            result.error = FrameBuild::CorruptPacket;
            return result;
        }
        // A count beyond the block would send bytes the record does not hold.
        if (dataLength < 5 + count) {
            result.error = FrameBuild::MissingData;
            return result;
        }
        body = QByteArray(reinterpret_cast<const char*>(data), 5 + count);
        break;
    }
    default:
        result.error = FrameBuild::UnknownCode;
        return result;
    }

    // A command without data gets LEN 4 and a frame of 8 bytes.
    const int len = int(body.size()) + FRAME_MIN_LEN;
    result.frame.resize(len + FRAME_OVERHEAD);
    auto* frame = reinterpret_cast<uint8_t*>(result.frame.data());
    frame[2] = uint8_t(len >> 8);
    frame[3] = uint8_t(len & 0xFF);
    frame[4] = command.ucDestAddress;
    frame[5] = uint8_t(code);
    std::copy(body.begin(), body.end(), result.frame.begin() + 6);
    AppendFrameCrc(frame);

    // An acknowledgement is not recorded, so the last real command stays visible to the time-out
    // handling.
    if (code != ACK_COMMAND) {
        SentType sent{uint8_t(code), 0, 0, 0};
        SplitNodeAddress(command.ucDestAddress, sent.net, sent.node);
        g_ucLastSentType.store(sent);
    }
    if (code == POLL_COMMAND) {
        uint8_t net = 0, node = 0;
        SplitNodeAddress(command.ucDestAddress, net, node);
        if (data[1] & NODE_LOCK_OUT)
            g_bNodeLockedOut[node].store(true);
        // Tested after the lock-out bit, so if both bits are set the node ends up marked as
        // unlocked.
        if (data[1] & NODE_UNLOCK)
            g_bNodeLockedOut[node].store(false);
    }
    return result;
}
