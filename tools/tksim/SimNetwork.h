// The simulated controllers: up to eight nodes behind one line, each with its memory, status, event
// log and clock. It keeps its own protocol numbers, to check corvane instead of copying it.

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// Protocol numbers as the controllers speak them. The simulator keeps its own copy so that it
// checks the program instead of sharing its mistakes.
namespace sim {
constexpr uint8_t kLogin = 1, kStatus = 2, kReadMemory = 3, kReadLog = 4, kPoll = 5, kSetTime = 6,
                  kWriteMemory = 7, kAck = 12;
constexpr uint8_t kRespEvent = 8, kRespStatus = 9, kRespMemory = 10, kRespLog = 11, kRespAck = 12,
                  kRespNak = 13;
constexpr uint8_t kNakCrc = 1, kNakWrongPassword = 2, kNakTimeout = 3;
constexpr int kMaxReplyLen = 2996; // the program reads at most 3000 bytes at a time

// Memory size of a module size code; 0 for an unknown code.
int ModuleSize(uint8_t sizeCode);
// A whole frame: header, LEN, address, type, data, CRC high and low.
QByteArray MakeFrame(uint8_t address, uint8_t type, const QByteArray& data = {});
} // namespace sim

// One controller: its memory, status record, event log and clock.
class CSimNode {
public:
    CSimNode(uint8_t address, QByteArray memory);

    uint8_t Address() const { return m_address; }
    QByteArray& Memory() { return m_memory; }
    const QByteArray& Memory() const { return m_memory; }

    // The 18 status bytes as sent.
    QByteArray StatusRecord() const;
    // The node's clock: the network time last set, running on from then.
    QDateTime Now() const;
    void SetTime(const QDateTime& time);
    // A 12-byte record stamped with the node's clock.
    void AddLogRecord(uint8_t type, uint8_t modifier, const std::array<uint8_t, 6>& rest);

    std::array<uint8_t, 4> doorState{};
    uint8_t obstacleFlags = 0;
    uint8_t lockBits = 0; // bits 0-3 locked open, 4-7 locked closed, channels A-D
    uint8_t memoryFlags = 0;
    uint8_t spare = 0;
    bool programmedLocally = false;
    bool memoryKept = false;    // the memory came from an earlier run (--memory-dir), not made afresh
    bool localReported = false; // a status reply carried programmedLocally; the next write clears both
    bool accessEntry = false;
    bool lockedOut = false;
    int readReplyMax = 0; // a faulty node answers memory reads with at most this many bytes; 0: all
    uint32_t framesReceived = 0;
    uint32_t framesRefused = 0;
    int resets = 0;
    int sorts = 0;
    int priorityAccess = 0;
    std::deque<QByteArray> log;
    int logSent = 0; // records in the last event-log reply, removed by the ACK that follows

private:
    uint8_t m_address;
    QByteArray m_memory;
    QDateTime m_timeSet;
    QDateTime m_setAt;
};

// What one received frame led to.
struct SimExchange {
    QByteArray received;
    bool crcOk = true;
    QList<QByteArray> replies;
};

// Faults of the replies themselves, set from the control input: one node that stops answering and
// a share of replies lost or garbled, as a noisy line does.
struct SimReplyFaults {
    int muteNode = 0;         // 0: none
    int muteLeft = 0;         // replies of that node still to lose; -1: until cleared
    bool muteAtWrite = false; // the count starts at the node's next write-memory command
    int dropPercent = 0;
    int corruptPercent = 0;
    uint32_t seed = 1; // the random choice is repeatable
    // A line or converter that repeats answers: every reply goes out twice, or the replies to the
    // N-th write-memory command from now (0: none).
    bool repeatAll = false;
    int repeatAtWrite = 0;
};

// A network of up to eight controllers behind one line: bytes in, reply frames out.
class CSimNetwork {
public:
    CSimNetwork(uint8_t net, const QString& password);

    uint8_t Net() const { return m_net; }
    // A blank module of the size code, or false for an unknown code or node number.
    bool AddNode(uint8_t node, uint8_t sizeCode);
    // What a blank module holds besides its signature and size code (0 unless set).
    void SetBlankFill(uint8_t byte) { m_blankFill = byte; }
    // A module image as its bytes; the length must be a module size.
    bool AddNode(uint8_t node, const QByteArray& image);
    // A node (not the master) taken off the line: from then on node 1 refuses for it.
    void RemoveNode(uint8_t node);
    CSimNode* Node(uint8_t node);
    QList<uint8_t> NodeNumbers() const;

    // Records sent in one event-log reply at most; a reply must fit the program's 3000-byte read.
    void SetLogRecordsPerReply(int count) { m_logPerReply = count < 1 ? 1 : count > 240 ? 240 : count; }

    // Takes bytes off the line and answers every whole frame among them. Bytes that may still
    // become a frame are kept for the next call.
    QList<SimExchange> Receive(const QByteArray& bytes);
    // Answers one whole frame with a good CRC.
    QList<QByteArray> Handle(const QByteArray& frame);

    // The lock every user of the network's state takes (the line and the control input).
    std::recursive_mutex& Mutex() { return m_mutex; }

    // Read and changed under the network's lock.
    SimReplyFaults& ReplyFaults() { return m_replyFaults; }
    // Node memories kept between runs: FOLDER/nodeN.bin, taken when it has the module's size (the
    // node's memoryKept is then set); a node without one starts blank and programmed locally.
    // SaveMemories writes each under a temporary name and renames it. False when one failed.
    bool LoadMemories(const QString& folder);
    bool SaveMemories(const QString& folder);

private:
    QByteArray HandleForNode(CSimNode& node, uint8_t type, const QByteArray& data, uint8_t address);
    QByteArray Nak(uint8_t reason) const;
    // The replies to one received frame after the reply faults.
    QList<QByteArray> ApplyReplyFaults(const QByteArray& received, QList<QByteArray> replies);

    uint8_t m_net;
    QByteArray m_password; // as sent: six bytes, last character first
    int m_logPerReply = 20;
    std::array<std::unique_ptr<CSimNode>, 9> m_nodes;
    QByteArray m_pending;
    std::recursive_mutex m_mutex;
    uint8_t m_blankFill = 0;
    SimReplyFaults m_replyFaults;
    uint32_t m_random = 0;
    uint32_t m_randomSeed = 0;
};
