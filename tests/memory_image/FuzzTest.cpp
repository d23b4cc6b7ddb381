// Bounded fuzz of controller image files: damaged images loaded and their chains walked, a fixed
// number of inputs from a fixed seed.

#include "ImageFiles.h"
#include "memory_image/TKMemory.h"
#include "memory_image/TKPageFile.h"
#include "support/FuzzMutation.h"
#include "support/TempFolder.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {
class ImageFuzz : public MemoryImageTest {
protected:
    // A 64 KB image with two pages in each of the chains a rebuild fills.
    QByteArray Sample() {
        const QString path = m_folder.File(QStringLiteral("sample.dat"));
        CTKPageFile image;
        EXPECT_TRUE(image.OpenImage(path, true, 0x60, 2, "230"));
        for (int type : {TK_CHAIN_TRANSMITTERS, TK_CHAIN_ENTRY_CODES, TK_CHAIN_CARDS, TK_CHAIN_CARDHOLDERS,
                         TK_CHAIN_DIRECTORY, TK_CHAIN_EVENT_LOG})
            for (int page = 0; page < 2; ++page)
                EXPECT_TRUE(image.AppendPage(type));
        EXPECT_TRUE(image.SaveHeader(&image.m_file));
        image.m_file.close();
        return ReadWholeFile(path);
    }

    TempFolder m_folder;
};
} // namespace

// A damaged header loads only when the file holds the whole header and the memory its size code
// names; then it is the file's header but for the size code, the two exchanged address bytes and an
// obsolete modem string. A refused load leaves the image as it was.
TEST_F(ImageFuzz, DamagedHeadersLoadWholeOrNotAtAll) {
    const QByteArray sample = Sample();
    ASSERT_EQ(sample.size(), 0x10000);
    CFuzzMutator mutator(2048);
    CTKMemory image;
    for (int n = 0; n < 1500; ++n) {
        QByteArray input = mutator.Mutate(sample);
        if (n % 3 == 0) // damage in the header rather than anywhere in the pages
            input = mutator.Mutate(sample.left(TK_HEADER_SIZE + 16)) + sample.mid(TK_HEADER_SIZE + 16);
        QBuffer device(&input);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const mmStruct before = image.m_header;
        const uint32_t sizeBefore = image.m_memorySize;
        if (!image.Serialize(device, false)) {
            EXPECT_EQ(image.m_header, before);
            EXPECT_EQ(image.m_memorySize, sizeBefore);
            continue;
        }
        ASSERT_GE(input.size(), TK_HEADER_SIZE);
        EXPECT_LE(qint64(image.m_memorySize), input.size());
        EXPECT_GE(image.m_memorySize, uint32_t(TK_HEADER_SIZE));
        const uint8_t code = image.m_header[TK_OFS_SIZE_CODE];
        EXPECT_TRUE(TKCreatableMemorySize(code) != 0 || code == 0xFF) << int(code);
        for (int at = 0; at < TK_HEADER_SIZE; ++at) {
            if (at == TK_OFS_SIZE_CODE || at == 0x2E1 || at == 0x2E2 ||
                (at >= TK_OFS_MODEM_STRINGS + TK_TEXT_WIDTH && at < TK_OFS_MODEM_STRINGS + 2 * TK_TEXT_WIDTH))
                continue;
            ASSERT_EQ(image.m_header[at], uint8_t(input[at])) << "offset " << at;
        }
        EXPECT_EQ(image.m_header[0x2E1], uint8_t(input[0x2E2]));
        EXPECT_EQ(image.m_header[0x2E2], uint8_t(input[0x2E1]));
        if (HasFailure())
            break;
    }
}

// A damaged image file either is refused or opens with its chains walked inside its memory and a
// free page count the memory can hold, however its pointers and page table are bent.
TEST_F(ImageFuzz, DamagedImageFilesKeepEveryChainInsideTheMemory) {
    const QByteArray sample = Sample();
    const QString path = m_folder.File(QStringLiteral("damaged.dat"));
    CFuzzMutator mutator(64);
    for (int n = 0; n < 300; ++n) {
        // The damage goes where the pointers are: the header's chain heads and page table, and the
        // two-byte pointers that open each page.
        QByteArray input = sample;
        const int at =
            mutator.Below(2) == 0 ? mutator.Below(TK_HEADER_SIZE) : 0x400 * (2 + mutator.Below(62));
        input = input.left(at) + mutator.Mutate(input.mid(at, 64)) + input.mid(at + 64);
        WriteWholeFile(path, input);
        CTKPageFile image;
        if (!image.OpenImage(path, false, 0, 0, nullptr))
            continue;
        const int pages = image.GetTotalPages();
        EXPECT_LE(qint64(image.m_memorySize), input.size());
        for (int type = 0; type < TK_CHAIN_COUNT; ++type) {
            if (!image.SeekChainHead(type))
                continue;
            EXPECT_LT(image.Position(), qint64(image.m_memorySize)) << "chain " << type;
            for (int step = 0; step < pages && image.NextPage(); ++step)
                ASSERT_LT(image.Position(), qint64(image.m_memorySize)) << "chain " << type;
        }
        const int free = image.GetFreePageCount();
        EXPECT_GE(free, 0);
        EXPECT_LE(free, pages);
        image.m_file.close();
        if (HasFailure())
            break;
    }
}
