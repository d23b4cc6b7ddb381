// Cutting an image into write runs: bank-bound runs that rebuild the file, node numbering, the
// look-ahead rule for changed bytes, and a missing or shorter last copy.
#include "RunSink.h"
#include "application/ProgramImageHost.h"
#include "communication/Frame.h"
#include "memory_image/TKPageFile.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace {

// Checks how a memory image is cut into write runs, both whole and against a last copy. The
// fixture builds a random image file and an equal copy; the tests alter the image, let the
// generators store runs in a RecordingSink, and compare the headers or apply the payloads to a
// buffer that must end up equal to the file. The last test compares the in-memory ChangedRuns with
// a slow file-based reference on random data. Fixed seeds make a failing case repeatable.
QByteArray RandomBytes(std::mt19937& rng, qint64 size) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(rng() & 0xFF);
    return bytes;
}

// A 128 KB image whose bytes after the header are random, open as a page file.
class WriteRunsTest : public ::testing::Test {
protected:
    CProgramImageHost imageHost;
    CScopedHost<IImageHost> imageHostScope{&imageHost};

    // Also called again inside a test to start over: the generator is seeded with 7 each time, so
    // the same body is written and the copy equals the image once more. The bytes are read back
    // from the file so that they include the header as well as the body.
    void SetUp() override {
        path = folder.File(QStringLiteral("Node.dat"));
        ASSERT_TRUE(image.OpenImage(path, true, TK_SIZE_128K, 0x23, "1.0"));
        std::mt19937 rng(7);
        const QByteArray body = RandomBytes(rng, TK_MEMORY_128K - TK_HEADER_SIZE);
        ASSERT_TRUE(image.Seek(TK_HEADER_SIZE));
        ASSERT_TRUE(image.WriteBytes(body.constData(), body.size()));
        bytes = ReadWholeFile(path);
        ASSERT_EQ(bytes.size(), qint64(TK_MEMORY_128K));
        copyPath = folder.File(QStringLiteral("Copy.dat"));
        WriteWholeFile(copyPath, bytes);
    }

    // Changes the image's byte at each offset (the copy keeps the old ones).
    void Change(const std::vector<qint64>& offsets) {
        // Inverting all bits makes the byte differ from the copy whatever its value, for example
        // 0x5A becomes 0xA5. An offset listed twice would get its old value back, so the offsets
        // must be distinct.
        for (qint64 offset : offsets) {
            bytes[offset] = char(~uint8_t(bytes[offset]));
            ASSERT_TRUE(image.Seek(offset));
            ASSERT_TRUE(image.WriteBytes(bytes.constData() + offset, 1));
        }
    }

    TempFolder folder;
    QString path;
    QString copyPath;
    CTKPageFile image;
    QByteArray bytes;
};

// The header of a payload: bank, address high and low, count high and low. The payload must hold
// at least these five bytes.
std::vector<uint8_t> Head(const std::vector<uint8_t>& payload) {
    return std::vector<uint8_t>(payload.begin(), payload.begin() + 5);
}

TEST_F(WriteRunsTest, WholeImageIsCutIntoBankBoundRunsThatRebuildTheFile) {
    RecordingSink sink;
    ASSERT_TRUE(image.GenerateNetworkData(23, image.m_file, sink));
    // Each of the four 32 KB banks gives 65 runs of 500 bytes and one of 268, so 4 * 66 = 264. Run
    // 65 starts 65 * 500 = 0x7EF4 into its bank, which is address 0xFEF4, and run 66 opens bank 1
    // at 0x8000 again.
    ASSERT_EQ(sink.commands.size(), 264u);
    EXPECT_EQ(Head(sink.Payload(0)), (std::vector<uint8_t>{0, 0x80, 0x00, 0x01, 0xF4}));
    EXPECT_EQ(Head(sink.Payload(65)), (std::vector<uint8_t>{0, 0xFE, 0xF4, 0x01, 0x0C}));
    EXPECT_EQ(Head(sink.Payload(66)), (std::vector<uint8_t>{1, 0x80, 0x00, 0x01, 0xF4}));

    QByteArray memory(TK_MEMORY_128K, '\0');
    for (const CCommCommand& command : sink.commands) {
        EXPECT_EQ(command.ucCmd, WRITE_MEMORY_COMMAND);
        EXPECT_EQ(command.ucDestAddress, 0x23);
        EXPECT_EQ(command.strPending, QStringLiteral("Writing to memory on B3"));
        ApplyPayload(memory, command.Data(), command.DataLength());
    }
    EXPECT_EQ(memory, bytes);
}

TEST_F(WriteRunsTest, NodeNumberBecomesNetworkAndNodeNibbles) {
    const struct {
        uint8_t number;
        uint8_t address;
    } cases[] = {{23, 0x23}, {88, 0x88}, {11, 0x11}};
    // GenerateNetworkData takes the number in decimal and makes each digit a nibble, so 23 becomes
    // 0x23. GenerateChangedNetworkData below takes the address already in that form.
    for (const auto& c : cases) {
        RecordingSink sink;
        ASSERT_TRUE(image.GenerateNetworkData(c.number, image.m_file, sink));
        EXPECT_EQ(sink.commands.front().ucDestAddress, c.address) << int(c.number);
    }
    Change({0x4000});
    RecordingSink sink;
    ASSERT_TRUE(image.GenerateChangedNetworkData(copyPath, 0x88, sink));
    ASSERT_EQ(sink.commands.size(), 1u);
    EXPECT_EQ(sink.commands[0].ucDestAddress, 0x88);
}

TEST_F(WriteRunsTest, ChangedBytesGiveTheRunsOfTheLookAheadRule) {
    const qint64 s = 0x3000;
    std::vector<qint64> seven;
    for (qint64 i = 0; i < 700; ++i)
        seven.push_back(0x8000 + i);
    // At 60 apart the look-ahead from s + 1 reaches s + 60 and finds the second change, so one run
    // of 61 bytes also carries the unchanged bytes between. At 61 apart it finds nothing and two
    // runs result. Adjacent changes still split at a bank end, and 700 bytes split after 500, at
    // 0x8000 + 0x1F4.
    const struct {
        const char* name;
        std::vector<qint64> changed;
        std::vector<CWriteRun> runs;
    } cases[] = {
        {"one byte", {0x12345}, {{0x12345, 1}}},
        {"60 apart", {s, s + 60}, {{uint32_t(s), 61}}},
        {"61 apart", {s, s + 61}, {{uint32_t(s), 1}, {uint32_t(s + 61), 1}}},
        {"bank 0 to 1", {0x7FFE, 0x7FFF, 0x8000, 0x8001}, {{0x7FFE, 2}, {0x8000, 2}}},
        {"bank 1 to 2", {0xFFFE, 0xFFFF, 0x10000, 0x10001}, {{0xFFFE, 2}, {0x10000, 2}}},
        {"700 bytes", seven, {{0x8000, 500}, {0x81F4, 200}}},
        {"last byte", {TK_MEMORY_128K - 1}, {{TK_MEMORY_128K - 1, 1}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes image and copy equal again; otherwise the changes of earlier cases would add runs
        // to this one.
        SetUp();
        Change(c.changed);
        RecordingSink sink;
        ASSERT_TRUE(image.GenerateChangedNetworkData(copyPath, 0x23, sink));
        ASSERT_EQ(sink.commands.size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            const std::vector<uint8_t> payload = sink.Payload(i);
            const CWriteRun& run = c.runs[i];
            const uint32_t address = run.offset % 0x8000 + 0x8000;
            EXPECT_EQ(Head(payload), (std::vector<uint8_t>{uint8_t(run.offset / 0x8000),
                                                           uint8_t(address >> 8), uint8_t(address),
                                                           uint8_t(run.length >> 8), uint8_t(run.length)}));
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(payload.data()) + 5, qsizetype(run.length)),
                      bytes.mid(run.offset, run.length));
        }
    }
    // The one-byte case as written out: bank 2, address 0xA345, one byte.
    SetUp();
    Change({0x12345});
    RecordingSink sink;
    ASSERT_TRUE(image.GenerateChangedNetworkData(copyPath, 0x23, sink));
    EXPECT_EQ(sink.Payload(0), (std::vector<uint8_t>{2, 0xA3, 0x45, 0x00, 0x01, uint8_t(bytes[0x12345])}));
}

TEST_F(WriteRunsTest, MissingCopyQueuesNothingAndStoreFailureStops) {
    RecordingSink missing;
    EXPECT_FALSE(image.GenerateChangedNetworkData(folder.File(QStringLiteral("None.dat")), 0x23, missing));
    EXPECT_EQ(missing.attempts, 0);

    RecordingSink whole;
    whole.failAt = 5;
    EXPECT_FALSE(image.GenerateNetworkData(23, image.m_file, whole));
    EXPECT_EQ(whole.attempts, 5);
    EXPECT_EQ(whole.commands.size(), 4u);

    // The changes lie 0x1000 apart, far beyond the look-ahead, so six one-byte runs are due.
    // Refusing the fifth must leave the sixth untried.
    Change({0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000});
    RecordingSink changed;
    changed.failAt = 5;
    EXPECT_FALSE(image.GenerateChangedNetworkData(copyPath, 0x23, changed));
    EXPECT_EQ(changed.attempts, 5);
}

TEST_F(WriteRunsTest, ShorterCopyCountsTheBytesBeyondItsEndAsChanged) {
    WriteWholeFile(copyPath, bytes.left(TK_MEMORY_64K));
    RecordingSink sink;
    ASSERT_TRUE(image.GenerateChangedNetworkData(copyPath, 0x23, sink));
    // The two banks missing from the copy are sent whole, 2 * 66 = 132 runs. The buffer starts
    // with the lower half filled in because the equal bytes there need no run.
    ASSERT_EQ(sink.commands.size(), 132u);
    QByteArray memory = bytes.left(TK_MEMORY_64K) + QByteArray(TK_MEMORY_64K, '\0');
    for (const CCommCommand& command : sink.commands)
        ApplyPayload(memory, command.Data(), command.DataLength());
    EXPECT_EQ(memory, bytes);
}

// The procedure as the controller's programmer states it: one byte from each file at a time and a
// 60-byte look-ahead that seeks back.
std::vector<CWriteRun> ByteAtATimeRuns(const QString& imagePath, const QString& copyPath, qint64 memorySize) {
    QFile image(imagePath), copy(copyPath);
    EXPECT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.open(QIODevice::ReadOnly));
    std::vector<CWriteRun> runs;
    qint64 offset = 0;
    while (offset < memorySize && offset < image.size()) {
        char a = 0, b = 0;
        image.seek(offset);
        copy.seek(offset);
        image.getChar(&a);
        // Past the end of a shorter copy getChar fails, and the byte counts as changed whatever
        // the image holds.
        const bool haveB = copy.getChar(&b);
        if (haveB && a == b) {
            ++offset;
            continue;
        }
        const qint64 s = offset;
        qint64 e = s + 1;
        while (true) {
            // These limits are tested before the look-ahead, so a run ends at them even if the
            // next byte differs too. That byte then opens the next run, as the outer loop goes on
            // at e.
            if (e % 0x8000 == 0 || e - s >= 500 || e >= image.size())
                break;
            image.seek(e);
            copy.seek(e);
            if (!CTKPageFile::DiffersWithin60(image, copy))
                break;
            ++e;
        }
        runs.push_back({uint32_t(s), uint32_t(e - s)});
        offset = e;
    }
    return runs;
}

TEST(WriteRunsEquivalence, InMemoryRunsMatchTheByteAtATimeProcedure) {
    TempFolder folder;
    const QString imagePath = folder.File(QStringLiteral("Image.dat"));
    const QString copyPath = folder.File(QStringLiteral("Copy.dat"));
    std::mt19937 rng(20261217);
    const qint64 size = TK_MEMORY_64K;
    // Change densities from sparse to dense, clusters near bank ends, and a shorter copy.
    const struct {
        int changes;
        int cluster;
        qint64 copySize;
    } cases[] = {{1, 1, size},   {20, 1, size},   {200, 1, size},       {2000, 1, size},   {30, 200, size},
                 {8, 900, size}, {300, 50, size}, {40, 3, size - 1000}, {0, 1, size - 61}, {5000, 2, size}};
    for (const auto& c : cases) {
        for (int round = 0; round < 3; ++round) {
            const QByteArray copy = RandomBytes(rng, size);
            QByteArray image = copy;
            for (int i = 0; i < c.changes; ++i) {
                qint64 at = qint64(rng() % size);
                // One place in four moves to the last 70 bytes of its bank, so that the look-ahead
                // often meets the border: 0x1234 becomes 0x7FFF minus 0 to 69.
                if (rng() % 4 == 0)
                    at = (at / 0x8000 + 1) * 0x8000 - 1 - qint64(rng() % 70); // near a bank's end
                // About a third of a cluster is skipped to leave gaps inside it. The XOR value is
                // 1 to 255, never 0, so a byte that is hit does change.
                for (int k = 0; k < c.cluster && at + k < size; ++k)
                    if (rng() % 3 != 0)
                        image[at + k] = char(image[at + k] ^ char(1 + rng() % 255));
            }
            WriteWholeFile(imagePath, image);
            WriteWholeFile(copyPath, copy.left(c.copySize));
            const auto expected = ByteAtATimeRuns(imagePath, copyPath, size);
            EXPECT_EQ(ChangedRuns(image, copy.left(c.copySize), size), expected)
                << c.changes << " changes of " << c.cluster << ", round " << round;
        }
    }
}

} // namespace
