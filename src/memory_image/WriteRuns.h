#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

class CCommCommand;

// One run of image bytes that a single write-memory command carries: at most 500 bytes, never
// across a 32 KB bank.
struct CWriteRun {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool operator==(const CWriteRun&) const = default;
};

// Differences closer than this are sent in one run together with the equal bytes between them.
constexpr int WRITE_RUN_LOOKAHEAD = 60;

// Runs of the whole image: from offset 0, 500 bytes at a time, the last run of a bank shorter.
std::vector<CWriteRun> WholeImageRuns(qint64 memorySize, qint64 fileLength);

// Runs of the bytes where image differs from copy, below memorySize. A run ends right after the
// last changed byte that has no further change within the next 60 bytes, at a bank boundary, at
// 500 bytes or at the image's end. Bytes beyond the end of a shorter copy count as changed.
std::vector<CWriteRun> ChangedRuns(const QByteArray& image, const QByteArray& copy, qint64 memorySize);

// The data block of the write-memory command of a run: bank, controller address (high, low),
// length (high, low), then the run's bytes of image.
std::vector<uint8_t> RunPayload(const QByteArray& image, const CWriteRun& run);

// Network x 10 + node (23 for network 2, node 3) as the node address byte (0x23).
inline uint8_t PackNodeNumber(uint8_t nodeNumber) {
    return uint8_t((nodeNumber / 10) * 16 + nodeNumber % 10);
}

// Where the run generators put their commands: the persistent queue of the send model, and the
// communication form's queue display.
class IWriteRunSink {
public:
    virtual ~IWriteRunSink() = default;
    // Makes the command persistent; false stops the generator (the sink has reported it).
    virtual bool StoreCommand(CCommCommand& command) = 0;
    virtual void UpdateQueueCount() {}
    virtual void ProcessQueue() {}
};
