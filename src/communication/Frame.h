// The wire format the controllers speak: frame layout, command codes, reply types, the frame CRC
// and the framing of a command. A value changed here changes what goes on the wire.

#pragma once

#include "memory_image/NodeAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class CCommCommand;

// Frame: A5 5A, LEN (big-endian, bytes after the LEN field), address, type, data, CRC high, CRC low.
constexpr uint8_t FRAME_HEADER_1 = 0xA5;
constexpr uint8_t FRAME_HEADER_2 = 0x5A;
constexpr int FRAME_OVERHEAD = 4;       // header and LEN: a frame is LEN + 4 bytes
constexpr int FRAME_MIN_LEN = 4;        // address, type, two CRC bytes
constexpr int FRAME_MAX_SEND_LEN = 600; // a larger frame is refused when built
// The reader takes at most 3000 bytes at a time; no reply can be longer than that.
constexpr int FRAME_MAX_RECEIVE_LEN = 3000 - FRAME_OVERHEAD;

// Command codes the PC sends.
enum : uint8_t {
    LOGIN_COMMAND = 1,
    STATUS_COMMAND = 2,
    READ_MEMORY_COMMAND = 3,
    READ_LOG_COMMAND = 4,
    POLL_COMMAND = 5,
    SET_TIME_COMMAND = 6,
    WRITE_MEMORY_COMMAND = 7,
    ACK_COMMAND = 12,
};

// Reply types the controllers send.
enum : uint8_t {
    RESP_EVENT = 8,
    RESP_STATUS = 9,
    RESP_MEMORY = 10,
    RESP_LOG = 11,
    RESP_ACK = 12,
    RESP_NAK = 13,
};

// Reasons of a RESP_NAK (its first data byte).
enum : uint8_t {
    NAK_CRC = 1,
    NAK_WRONG_PASSWORD = 2,
    NAK_TIMEOUT = 3,
};

// POLL_COMMAND data byte 0: control kind.
enum : uint8_t {
    CONTROL_NODE = 1,
    CONTROL_PRIORITY_ACCESS = 2,
};

// POLL_COMMAND data byte 1: node control bits.
enum : uint8_t {
    NODE_RESET = 0x80,
    NODE_LOCK_OUT = 0x20,
    NODE_UNLOCK = 0x10,
    NODE_SORT_AND_SYNC_TZ = 0x08,
    NODE_RESET_SUPERVISED = 0x02,
};

// POLL_COMMAND data bytes 2-5: door code per channel A-D.
enum : uint8_t {
    DOOR_NO_ACTION = 0,
    DOOR_UNLOCK = 1,
    DOOR_LOCK_OPEN = 2,
    DOOR_LOCK_CLOSE = 4,
    DOOR_TRIGGER = 8,
};

// RESP_EVENT data byte 0: live event kind.
enum : uint8_t {
    EVENT_DOOR_STATUS = 0x10,
    EVENT_PRIORITY_ACCESS = 0x11,
    EVENT_DENIED_TRANSMITTER = 0x20,
    EVENT_DENIED_CARD = 0x21,
    EVENT_DENIED_ENTRY_CODE = 0x22,
    EVENT_UNKNOWN_TRANSMITTER = 0x30,
    EVENT_UNKNOWN_CARD = 0x31,
    EVENT_UNKNOWN_ENTRY_CODE = 0x32,
};

constexpr int STATUS_RECORD_SIZE = 18;
constexpr int LOG_RECORD_SIZE = 12;

// CRC-16/KERMIT over the bytes, no final XOR; sent high byte first.
uint16_t FrameCrc(const uint8_t* data, size_t length);
// Writes the header into bytes 0-1 and the CRC behind the LEN - 2 bytes from byte 4. The buffer
// must hold LEN + 4 bytes.
void AppendFrameCrc(uint8_t* frame);
// address points at the address byte; LEN - 2 bytes are checked against the two behind them.
bool CheckFrameCrc(const uint8_t* address, int len);

// What the write thread last framed, for the time-out handling: type, net, node.
struct SentType {
    uint8_t type;
    uint8_t net;
    uint8_t node;
    uint8_t unused;
};
extern std::atomic<SentType> g_ucLastSentType;
// Set by a framed lock-out, cleared by a framed unlock; indexed by node number 1-8.
extern std::array<std::atomic<bool>, 9> g_bNodeLockedOut;

// Result of framing a command: the bytes to write, or why there are none.
struct FrameBuild {
    enum Error { None, CorruptPacket, UnknownCode, MissingData };
    Error error = None;
    QByteArray frame;

    bool Ok() const { return error == None; }
    // The text the operator is shown for a refused frame; empty when built.
    QString ErrorText() const;
};

// Frames the command. Records the sent type and lock-out flags as the writer does; tests and the
// writer alike go through here.
FrameBuild BuildPacket(const CCommCommand& command);

// The six SET_TIME_COMMAND data bytes for an instant, the network's daylight-saving choice
// (0x81 local time, otherwise standard time) and its hours offset.
std::array<uint8_t, 6> SetTimeData(const QDateTime& now, const QTimeZone& zone, uint8_t clockChoice,
                                   int8_t hoursOffset);
