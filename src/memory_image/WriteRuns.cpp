// Cuts an image into runs of at most 500 bytes that never cross a bank, whole or where it changed,
// and hands each run's command data to the programming's sink; the first failed store stops it.

#include "memory_image/WriteRuns.h"

#include "memory_image/TKPageFile.h"
#include "platform/PercentProgress.h"

#include <algorithm>
#include <cstring>

std::vector<CWriteRun> WholeImageRuns(qint64 memorySize, qint64 fileLength) {
    std::vector<CWriteRun> runs;
    const qint64 end = std::min(memorySize, fileLength);
    qint64 offset = 0;
    while (offset < end) {
        const qint64 bankEnd = (offset / TK_BANK_SIZE + 1) * TK_BANK_SIZE;
        const qint64 length = std::min({qint64(MAX_WRITE_RUN), end - offset, bankEnd - offset});
        runs.push_back({uint32_t(offset), uint32_t(length)});
        offset += length;
    }
    return runs;
}

std::vector<CWriteRun> ChangedRuns(const QByteArray& image, const QByteArray& copy, qint64 memorySize) {
    std::vector<CWriteRun> runs;
    const qint64 imageLength = image.size();
    const qint64 end = std::min(memorySize, imageLength);
    const qint64 common = std::min(imageLength, qint64(copy.size()));
    const char* a = image.constData();
    const char* b = copy.constData();
    // The first changed byte at or after from, or imageLength when there is none.
    auto nextChange = [&](qint64 from) -> qint64 {
        if (from >= common)
            return std::min(from, imageLength);
        // Equal stretches are skipped a chunk at a time: most of an image does not change.
        constexpr qint64 kChunk = 256;
        qint64 at = from;
        while (at + kChunk <= common && std::memcmp(a + at, b + at, size_t(kChunk)) == 0)
            at += kChunk;
        const auto hit = std::mismatch(a + at, a + common, b + at);
        return hit.first - a; // == common when equal up to the copy's end: changed from there on
    };

    qint64 offset = nextChange(0);
    while (offset < end) {
        const qint64 s = offset;
        const qint64 bankEnd = (s / TK_BANK_SIZE + 1) * TK_BANK_SIZE;
        const qint64 limit = std::min({bankEnd, s + MAX_WRITE_RUN, imageLength});
        qint64 e = s + 1;
        // Extend while a change lies within the look-ahead window starting at e.
        while (e < limit) {
            const qint64 change = nextChange(e);
            if (change >= imageLength || change - e >= WRITE_RUN_LOOKAHEAD)
                break;
            e = std::min(change + 1, limit);
        }
        runs.push_back({uint32_t(s), uint32_t(e - s)});
        offset = nextChange(e);
    }
    return runs;
}

std::vector<uint8_t> RunPayload(const QByteArray& image, const CWriteRun& run) {
    const uint32_t address = run.offset % TK_BANK_SIZE + TK_CONTROLLER_ADDRESS_BASE;
    std::vector<uint8_t> payload(run.length + 5);
    payload[0] = uint8_t(run.offset / TK_BANK_SIZE);
    payload[1] = uint8_t(address >> 8);
    payload[2] = uint8_t(address);
    payload[3] = uint8_t(run.length >> 8);
    payload[4] = uint8_t(run.length);
    std::memcpy(payload.data() + 5, image.constData() + run.offset, run.length);
    return payload;
}

namespace {
bool ReadWhole(QFile& file, QByteArray& bytes) {
    // An image held in memory is taken as it is, without a copy.
    if (auto* image = dynamic_cast<CImageFile*>(&file); image && image->InMemory()) {
        bytes = image->Bytes();
        return true;
    }
    if (!file.seek(0))
        return false;
    bytes = file.readAll();
    return bytes.size() == file.size();
}

// Makes and stores the command of every run; stops at the first store that fails.
bool StoreRuns(const QByteArray& image, const std::vector<CWriteRun>& runs, uint8_t nodeAddress,
               IWriteRunSink& sink, IPercentProgress& progress, bool progressPerKilobyte) {
    for (const CWriteRun& run : runs) {
        if (progressPerKilobyte)
            progress.SetPos(int(run.offset / 1024));
        if (!sink.StoreRun(nodeAddress, RunPayload(image, run)))
            return false;
        if (!progressPerKilobyte)
            progress.SetPos(int((run.offset + run.length) / 1024));
    }
    return true;
}
} // namespace

bool CTKMemory::GenerateNetworkData(uint8_t nodeNumber, QFile& file, IWriteRunSink& sink,
                                    CGeneratedBytes* read) {
    auto progress = OpenPercentProgress(QStringLiteral("Initializing TK/II"));
    progress->SetRange(0, int(m_memorySize / 1024));
    const uint8_t nodeAddress = PackNodeNumber(nodeNumber);
    progress->SetMessage(
        QString::asprintf("Generating network data for TK/II %s...", qUtf8Printable(NodeName(nodeAddress))));
    QByteArray image;
    if (!ReadWhole(file, image))
        return false;
    if (!StoreRuns(image, WholeImageRuns(m_memorySize, image.size()), nodeAddress, sink, *progress, false))
        return false;
    if (read)
        *read = {image, QByteArray()};
    return true;
}

bool CTKPageFile::GenerateChangedNetworkData(const QString& copyPath, uint8_t nodeAddress,
                                             IWriteRunSink& sink, CGeneratedBytes* read) {
    QFile copyFile(copyPath);
    if (!copyFile.open(QIODevice::ReadOnly))
        return false;
    auto progress = OpenPercentProgress(QStringLiteral("Updating Network - may take several minutes..."));
    progress->SetRange(0, int(m_memorySize / 1024));
    progress->SetMessage(QStringLiteral("Generating network data..."));
    QByteArray image;
    QByteArray copy;
    // A copy read only in part would send the wrong differences.
    if (!ReadWhole(copyFile, copy) || !ReadWhole(m_file, image))
        return false;
    if (!StoreRuns(image, ChangedRuns(image, copy, m_memorySize), nodeAddress, sink, *progress, true))
        return false;
    if (read)
        *read = {image, copy};
    return true;
}

bool CTKPageFile::DiffersWithin60(QFile& image, QFile& copy) {
    const qint64 imagePos = image.pos();
    const qint64 copyPos = copy.pos();
    char a[WRITE_RUN_LOOKAHEAD];
    char b[WRITE_RUN_LOOKAHEAD];
    const qint64 gotA = std::max<qint64>(image.read(a, WRITE_RUN_LOOKAHEAD), 0);
    const qint64 gotB = std::max<qint64>(copy.read(b, WRITE_RUN_LOOKAHEAD), 0);
    image.seek(imagePos);
    copy.seek(copyPos);
    // A byte of the image beyond the end of a shorter copy is a difference.
    return gotB < gotA || std::memcmp(a, b, size_t(gotA)) != 0;
}
