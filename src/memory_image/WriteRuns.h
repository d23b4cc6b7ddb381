// How an image reaches a controller: cut into write-memory runs, whole or only where it differs
// from the last programmed copy.

#pragma once

#include "memory_image/NodeAddress.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

// One run of image bytes that a single write-memory command carries: at most 500 bytes, never
// across a 32 KB bank.
struct CWriteRun {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool operator==(const CWriteRun&) const = default;
};

// A write-memory command carries at most this many image bytes.
constexpr int MAX_WRITE_RUN = 500;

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

// What a run generator read, for the caller that writes the new copy: the image's bytes, and those
// of the last programmed copy it compared them with (empty for a whole image).
struct CGeneratedBytes {
    QByteArray image;
    QByteArray copy;
};

// Where the run generators put their runs: the programming data turns each into a write-memory
// command of its queue batch; the queue display and the sending follow once the batch is committed.
class IWriteRunSink {
public:
    virtual ~IWriteRunSink() = default;
    // Makes the run persistent as a write-memory command to the node; false stops the generator (the
    // sink has reported it).
    virtual bool StoreRun(uint8_t nodeAddress, std::vector<uint8_t> payload) = 0;
};
