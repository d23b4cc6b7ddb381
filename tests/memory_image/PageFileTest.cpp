// The pages of a controller image: which page is taken and freed, chain links and their ends,
// looping chains, images worked on in memory, and the allocation table kept consistent.
#include "ImageFiles.h"
#include "memory_image/TKPageFile.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

using BankPage = std::pair<int, int>;

// Reads through the image's own file object, so it also sees bytes not yet flushed to disk, and
// puts the position back so that a check between two steps does not disturb the next one.
QByteArray FileBytes(CTKPageFile& image, qint64 offset, int length) {
    QByteArray bytes(length, '\0');
    const qint64 position = image.Position();
    EXPECT_TRUE(image.Seek(offset));
    EXPECT_TRUE(image.ReadBytes(bytes.data(), length));
    EXPECT_TRUE(image.Seek(position));
    return bytes;
}

QByteArray B(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A bank is 32 KB and a page 1 KB: bank 1, page 3 gives 0x8000 + 0xC00 = 0x8C00.
qint64 OffsetOf(BankPage p) {
    return qint64(p.first) * 0x8000 + qint64(p.second) * 0x400;
}

// Adds the count bytes of all 16 table entries, including banks 8 to 15, which GetFreePageCount
// leaves out on the largest images.
int FpcSum(const CTKMemory& image) {
    int sum = 0;
    for (int b = 0; b < 16; ++b)
        sum += image.m_header[0x20 + 8 * b + 1];
    return sum;
}

int ChainPageSum(const CTKPageFile& image) {
    int sum = 0;
    for (int t = 0; t < 16; ++t)
        sum += image.GetChainPageCount(t);
    return sum;
}

// The pages of chain t in link order, walked through the file.
std::vector<qint64> ChainPages(CTKPageFile& image, int t) {
    // An empty chain gives an empty list; otherwise the head page is recorded before the first
    // link is followed.
    std::vector<qint64> pages;
    if (!image.SeekChainHead(t))
        return pages;
    do {
        pages.push_back(image.Position());
        // Ends the walk on a looping chain. The list is then one longer than the number of pages
        // in the memory, so no correct page count can match it.
        if (int(pages.size()) > image.GetTotalPages())
            break;
    } while (image.NextPage());
    return pages;
}

class PageFileTest : public MemoryImageTest {
protected:
    // A failed ASSERT here leaves only this helper, not the test that called it. Calling it again
    // creates the same file anew, which the random test does for each size.
    void Create(uint8_t code) {
        path = folder.File("Tarvik7.dat");
        ASSERT_TRUE(image.OpenImage(path, true, code, 7, "230"));
    }
    // Takes a page that belongs to no chain. The stamp comes back with the bank in byte 0 and the
    // caller's byte 7 untouched; the page number is returned apart from it, as byte 1 stays 0.
    BankPage Take() {
        uint8_t stamp[8] = {0, 0, 0, 0, 0, 0, 0, 0x33};
        int page = -1;
        EXPECT_TRUE(image.GetNewPage(stamp, page));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stamp), 8),
                  B({stamp[0], 0, 0x7F, 0x7F, 0, 0, 0, 0x33}));
        return {stamp[0], page};
    }

    // Declared first and so destroyed last, after the image that has a file open in this folder.
    TempFolder folder;
    QString path;
    CTKPageFile image;
};

TEST_F(PageFileTest, PagesAreTakenLowestBankAndPageFirst) {
    Create(0x60);
    // Pages 0 and 1 hold the header, so bank 0 gives the 30 pages from 2 to 31.
    for (int page = 2; page < 32; ++page)
        ASSERT_EQ(Take(), BankPage(0, page));
    EXPECT_EQ(Take(), BankPage(1, 0));
    // The page gets the stamp with a zero in byte 7: the 0x33 that Take passes in stays with the
    // caller.
    EXPECT_EQ(FileBytes(image, 0x8000, 12), B({1, 0, 0x7F, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(FileBytes(image, 0x0800, 10), B({0, 0, 0x7F, 0x7F, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(image.GetFreePageCount(), 31);

    // A freed page comes back before any page of a higher bank.
    ASSERT_TRUE(image.Seek(5 * 0x400));
    // FreePage works on the page at the current position, so the seek before it chooses the page.
    image.FreePage();
    EXPECT_EQ(FileBytes(image, 5 * 0x400, 1024), QByteArray(1024, '\0'));
    EXPECT_EQ(Take(), BankPage(0, 5));
    EXPECT_EQ(Take(), BankPage(1, 1));
}

TEST_F(PageFileTest, FreeingAFreePageCountsItOnce) {
    Create(0x60);
    const BankPage taken = Take();
    for (int i = 0; i < 2; ++i) {
        // Each round has to seek again because FreePage leaves the position behind the page, even
        // when the page was free already.
        ASSERT_TRUE(image.Seek(OffsetOf(taken)));
        image.FreePage();
        EXPECT_EQ(image.m_header[0x21], 30);
        // 0xFC has the bits of pages 2 to 7 set, so page 2 is free again, and the second call
        // raises neither map nor count.
        EXPECT_EQ(image.m_header[0x24], 0xFC);
        EXPECT_EQ(image.Position(), OffsetOf(taken) + 1024);
    }
}

TEST_F(PageFileTest, APageThatCannotBeWrittenLeavesTheChainAsItWas) {
    Create(0x50);
    // Chain heads are four bytes each from 0xA0, so chain 15 has its head at 0xDC.
    const int head = 0xA0 + 4 * 15;
    ASSERT_TRUE(image.AppendPage(15));
    const QByteArray headBefore(reinterpret_cast<const char*>(image.m_header.data() + head), 4);
    const QByteArray patBefore(reinterpret_cast<const char*>(image.m_header.data() + 0x20), 8 * 16);
    const QByteArray linkBefore = FileBytes(image, 0x800, 2);
    // The file ends where the next page starts and may grow by its ten-byte stamp only: taking the
    // page succeeds, writing its body fails.
    ASSERT_TRUE(image.m_file.resize(0xC00));
    struct rlimit limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // The chain's first page is page 2 at 0x800, so the next one starts at 0xC00. The hard limit
    // is kept, which allows the soft limit to be raised again afterwards.
    const struct rlimit small = {0xC00 + 10, limit.rlim_max};
    // A write past the limit raises SIGXFSZ, which by default ends the process; ignored, it makes
    // the write fail with an error instead.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // The result is only stored here and checked later, because the limit holds for every file the
    // process writes and must be lifted first.
    const bool appended = image.AppendPage(15);
    // The limit goes back before the signal handler, so no write can meet the small limit with the
    // default handler in place.
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(appended);
    EXPECT_GE(boxes.Count(), 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.m_header.data() + head), 4), headBefore);
    EXPECT_EQ(image.GetChainPageCount(15), 1);
    // The page that was taken has to be given back as well, so count and map match the table
    // before the call.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.m_header.data() + 0x20), 8 * 16), patBefore);
    EXPECT_EQ(FileBytes(image, 0x800, 2), linkBefore);
}

TEST_F(PageFileTest, AnImageWorkedOnInMemoryEndsAsTheSameBytes) {
    auto readFile = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Two views one after the other, as the rebuild opens them.
    auto firstView = [](CTKPageFile& pages) {
        // Chain 8 gets the 14 values of i divisible by 3 and chain 15 the other 26, so the pages
        // of the two chains interleave.
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(pages.AppendPage(i % 3 == 0 ? 8 : 15));
    };
    auto secondView = [](CTKPageFile& pages) {
        // Works because the first view saved its header: freeing needs the chain's head in the
        // file, or in the shared bytes that stand for it.
        pages.FreeChain(0xA0 + 4 * 8);
        ASSERT_TRUE(pages.AppendPage(4));
        const uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // AppendPage leaves the position 8 bytes into the new page, so the record lies right
        // behind the page's own header.
        ASSERT_TRUE(pages.WriteBytes(record, sizeof record));
        ASSERT_TRUE(pages.AppendPage(15));
    };
    enum EMode { Plain, InMemory, Shared };
    QByteArray results[3];
    for (EMode mode : {Plain, InMemory, Shared}) {
        const QString file = folder.File(QString::asprintf("Mode%d.dat", int(mode)));
        {
            CTKPageFile created;
            ASSERT_TRUE(created.OpenImage(file, true, TK_SIZE_128K, 7, "230"));
        }
        const QByteArray before = readFile(file);
        // Lives outside the loop over the views, so what the first view leaves in it is there when
        // the second one opens.
        CImageBytes shared;
        // The plus turns each lambda into a plain function pointer, giving the list one element
        // type and making the comparison with +firstView below possible.
        for (auto view : {+firstView, +secondView}) {
            CTKPageFile pages;
            // Has to come before OpenImage, the call that reads the file.
            if (mode != Plain)
                pages.KeepInMemory(mode == Shared ? &shared : nullptr);
            ASSERT_TRUE(pages.OpenImage(file, false, 0, 0, nullptr));
            view(pages);
            // Checked for the first view only: by the second one the file already holds what the
            // first saved.
            if (mode != Plain && view == +firstView) {
                EXPECT_EQ(readFile(file), before) << "nothing reaches the file before the header is saved";
            }
            ASSERT_TRUE(pages.SaveHeader(&pages.m_file));
        }
        EXPECT_EQ(shared.valid, mode == Shared);
        results[mode] = readFile(file);
    }
    // readFile returns nothing when a file cannot be opened, and three empty results would compare
    // equal.
    EXPECT_NE(results[Plain], QByteArray());
    EXPECT_TRUE(results[Plain] == results[InMemory]);
    EXPECT_TRUE(results[Plain] == results[Shared]);
}

TEST_F(PageFileTest, AppendLinksPagesBothWaysAndFreeChainUndoesIt) {
    Create(0x50);
    const int head = 0xA0 + 4 * 15;
    ASSERT_TRUE(image.AppendPage(15));
    // The head holds 0x80 with the bank, then the page, then the page count: bank 0, page 2, one
    // page.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.m_header.data() + head), 4), B({0x80, 2, 1, 0}));
    EXPECT_EQ(image.Position(), 0x800 + 8);
    EXPECT_EQ(FileBytes(image, 0x800, 10), B({0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0}));

    // Take pages so that the chain's next page comes from bank 1.
    for (int i = 0; i < 29; ++i)
        Take();
    ASSERT_TRUE(image.AppendPage(15));
    EXPECT_EQ(image.Position(), 0x8000 + 8);
    EXPECT_EQ(FileBytes(image, 0x800, 2), B({0x81, 0}));
    // Bytes 4 and 5 name the previous page, here bank 0, page 2. Unlike the forward pointer in
    // bytes 0 and 1, this one is stored without bit 7.
    EXPECT_EQ(FileBytes(image, 0x8000, 8), B({0, 0, 0x7F, 0, 0, 2, 0, 0}));
    ASSERT_TRUE(image.AppendPage(15));
    EXPECT_EQ(FileBytes(image, 0x8000, 2), B({0x81, 1}));
    EXPECT_EQ(FileBytes(image, 0x8400, 8), B({0, 0, 0x7F, 0, 1, 0, 0, 0}));
    EXPECT_EQ(image.GetChainPageCount(15), 3);
    EXPECT_EQ(ChainPages(image, 15), (std::vector<qint64>{0x800, 0x8000, 0x8400}));

    // The head must be in the file before the chain can be freed.
    ASSERT_TRUE(image.SaveHeader(&image.m_file));
    const int freeBefore = image.GetFreePageCount();
    image.FreeChain(head);
    EXPECT_EQ(image.GetFreePageCount(), freeBefore + 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.m_header.data() + head), 4),
              QByteArray(4, '\0'));
    for (qint64 page : {0x800, 0x8000, 0x8400})
        EXPECT_EQ(FileBytes(image, page, 1024), QByteArray(1024, '\0')) << page;

    // An empty chain: nothing changes.
    const mmStruct before = image.m_header;
    image.FreeChain(0xA0 + 4 * 4);
    EXPECT_EQ(image.m_header, before);
}

TEST_F(PageFileTest, AppendWithoutAFreePageChangesNothing) {
    Create(0x60);
    while (image.GetFreePageCount() > 1)
        Take();
    ASSERT_TRUE(image.AppendPage(8));
    ASSERT_EQ(image.GetFreePageCount(), 0);
    const mmStruct header = image.m_header;
    // The file is read by its path below, which would miss bytes still in the image's write
    // buffer.
    image.m_file.flush();
    const QByteArray file = ReadWholeFile(path);

    // Chain 8 has pages and chain 4 has none, so both ways of adding a page are refused: linking
    // to a last page and setting a head.
    EXPECT_FALSE(image.AppendPage(8));
    EXPECT_FALSE(image.AppendPage(4));
    EXPECT_EQ(image.m_header, header);
    EXPECT_EQ(ReadWholeFile(path), file);
}

TEST_F(PageFileTest, LargestImagesNeverHandOutPagesAPointerCannotReach) {
    Create(0x30);
    g_bReportMemoryErrors = true;
    // A pointer has three bits for the bank and so reaches banks 0 to 7: 8 * 32 - 2 = 254 of the
    // 510 pages in the table.
    EXPECT_EQ(image.GetFreePageCount(), 254);
    g_bReportMemoryErrors = false; // pages taken below are in no chain
    int taken = 0;
    uint8_t stamp[8];
    int page = 0;
    while (image.GetNewPage(stamp, page)) {
        ASSERT_LT(stamp[0], 8);
        ++taken;
    }
    EXPECT_EQ(taken, 254);
    EXPECT_EQ(image.GetFreePageCount(), 0);
    EXPECT_FALSE(image.AppendPage(15));
    EXPECT_EQ(FpcSum(image), 256); // banks 8-15 stay as created
}

TEST_F(PageFileTest, ChainEndsAtAPointerWithoutBit7OrOutsideTheMemory) {
    Create(0x60);
    struct Case {
        const char* name;
        QByteArray pointer;
        bool moves;
        qint64 positionAfter;
        QString box; // shown in test mode only
    } cases[] = {
        {"bit 7 clear ends the chain", B({0x01, 0x05}), false, 0x1000, {}},
        {"page byte alone does not count", B({0x00, 0x07}), false, 0x1000, {}},
        {"bank beyond the memory", B({0x82, 0x00}), false, 0x1002,
         "INVALID CONTROLLER ADDRESS ACCESSED\n\nAddress: 10000\nBank: 2\nPage: 0"},
        {"page beyond the memory", B({0x81, 0x20}), false, 0x1002,
         "INVALID CONTROLLER ADDRESS ACCESSED\n\nAddress: 10000\nBank: 1\nPage: 32"},
        {"bank bits above 2 are ignored", B({0xF9, 0x03}), true, 0x8C00, {}},
        {"a valid pointer", B({0x80, 0x1F}), true, 0x7C00, {}},
    };
    for (bool testMode : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ScriptedMessageBox boxes;
            boxes.AllowOkBoxes();
            g_bReportMemoryErrors = testMode;
            ASSERT_TRUE(image.Seek(0x1000));
            ASSERT_TRUE(image.WriteBytes(c.pointer.constData(), 2));
            // Writing the pointer moved the position on by two; NextPage reads the pointer at the
            // position, so it has to go back to the page start.
            ASSERT_TRUE(image.Seek(0x1000));
            EXPECT_EQ(image.NextPage(), c.moves);
            // A pointer without bit 7 leaves the position on the page, one outside the memory
            // leaves it behind the two bytes read. 0xF9 keeps only its low three bits as the bank,
            // 1, so with page 3 the result is 0x8C00.
            EXPECT_EQ(image.Position(), c.positionAfter);
            EXPECT_EQ(boxes.Texts(), testMode && !c.box.isEmpty() ? QStringList{c.box} : QStringList());
        }
    }
}

TEST_F(PageFileTest, ALoopingChainNeitherHangsNorLeaksAPage) {
    Create(0x60);
    ASSERT_TRUE(image.AppendPage(4));
    ASSERT_TRUE(image.AppendPage(4));
    const QByteArray backToFirst = B({0x80, 2});
    // The chain has pages 2 and 3; the second, at 0xC00, now points back to the first, so
    // following the links meets no end.
    ASSERT_TRUE(image.Seek(0xC00));
    ASSERT_TRUE(image.WriteBytes(backToFirst.constData(), 2));
    const mmStruct header = image.m_header;

    EXPECT_FALSE(image.AppendPage(4));
    EXPECT_EQ(image.m_header, header);
    // Page 4 at 0x1000 is the next free one; it must not keep a stamp from the refused append.
    EXPECT_EQ(FileBytes(image, 0x1000, 1024), QByteArray(1024, '\0'));

    g_bReportMemoryErrors = true;
    ASSERT_TRUE(image.SaveHeader(&image.m_file));
    image.FreeChain(0xA0 + 4 * 4);
    // Both pages are back and counted once each, giving the 62 of a new 64 KB image.
    EXPECT_EQ(image.GetFreePageCount(), 62);
}

TEST_F(PageFileTest, FreePageMismatchIsReportedOnlyInTestMode) {
    Create(0x50);
    // Lowers bank 0's count from 30 to 29 without touching the map or a chain.
    image.m_header[0x21] = 29;
    EXPECT_EQ(image.GetFreePageCount(), 125);

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    g_bReportMemoryErrors = true;
    EXPECT_EQ(image.GetFreePageCount(), 125);
    // The first number adds up the table's counts, 29 + 3 * 32 = 125; the second is the 128 pages
    // less the two of the header and those in chains, here none.
    EXPECT_EQ(boxes.Texts(), QStringList{"Free Page Mismatch\n\nPAT free pages: 125\nPPT free pages: 126"});
}

TEST_F(PageFileTest, PageThatCannotBeStampedStaysFree) {
    Create(0x60);
    const mmStruct header = image.m_header;
    // With the file closed the stamp cannot be written, and the table must then still show the
    // page as free.
    image.m_file.close();
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    uint8_t stamp[8];
    int page = 0;
    EXPECT_FALSE(image.GetNewPage(stamp, page));
    EXPECT_EQ(image.m_header, header);
    EXPECT_EQ(boxes.Texts(), QStringList{"File Error"});
    EXPECT_EQ(boxes.Boxes()[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
}

// Random appends and frees must keep: free pages = memory pages - pages in chains - 2, chains that
// walk to exactly their page count, no page both free and linked, and free pages all zero.
TEST_F(PageFileTest, AllocationTableStaysConsistentUnderRandomChainWork) {
    for (uint8_t code : {uint8_t(0x60), uint8_t(0x50), uint8_t(0x40)}) {
        SCOPED_TRACE(int(code));
        Create(code);
        g_bReportMemoryErrors = true; // any consistency message fails the test
        // The seed is fixed for each size code, so a failing step comes up again in the next run.
        std::mt19937 random(20261217u + code);
        const int types[] = {2, 4, 6, 8, 14, 15};
        int appendsRefused = 0;
        // Phases that fill the memory alternate with phases that free chains often.
        for (int step = 0; step < 2000; ++step) {
            const int t = types[random() % 6];
            // Steps 0 to 499 and 1000 to 1499 free a chain about once in 60 steps, the others
            // about once in 4.
            const unsigned freeOneIn = (step / 500) % 2 == 0 ? 60 : 4;
            if (random() % freeOneIn != 0) {
                // Read before the append, because an append must succeed exactly when a page is
                // free.
                const bool room = image.GetFreePageCount() > 0;
                const mmStruct before = image.m_header;
                EXPECT_EQ(image.AppendPage(t), room);
                if (room) {
                    EXPECT_EQ(image.Position() % 1024, 8);
                } else {
                    EXPECT_EQ(image.m_header, before);
                    ++appendsRefused;
                }
            } else {
                // AppendPage changes the head in memory only, and FreeChain needs it in the file.
                ASSERT_TRUE(image.SaveHeader(&image.m_file));
                image.FreeChain(0xA0 + 4 * t);
                EXPECT_EQ(image.GetChainPageCount(t), 0);
            }
            ASSERT_EQ(image.GetFreePageCount(), image.GetTotalPages() - ChainPageSum(image) - 2);

            // The walk through every chain and page is slow, so it runs on each 50th step; the
            // page count above is checked on every step.
            if (step % 50 != 49)
                continue;
            std::set<qint64> linked;
            for (int chain = 0; chain < 16; ++chain) {
                const std::vector<qint64> pages = ChainPages(image, chain);
                ASSERT_EQ(int(pages.size()), image.GetChainPageCount(chain));
                for (size_t i = 0; i < pages.size(); ++i) {
                    // The insert fails when a page turns up in two chains or twice in one.
                    ASSERT_TRUE(linked.insert(pages[i]).second);
                    // The first page of a chain names 0, 0 as its previous page; after a page at
                    // 0x8400 the next one must name bank 1, page 1.
                    const QByteArray previous =
                        i == 0 ? B({0, 0})
                               : B({int(pages[i - 1] / 0x8000), int((pages[i - 1] % 0x8000) / 0x400)});
                    ASSERT_EQ(FileBytes(image, pages[i] + 4, 2), previous);
                }
            }
            for (int bank = 0; bank < image.GetTotalPages() / 32; ++bank) {
                int bits = 0;
                for (int page = 0; page < 32; ++page) {
                    const qint64 offset = bank * 0x8000 + page * 0x400;
                    // The map has a byte for eight pages, lowest page in the lowest bit: page 10
                    // is bit 2 of the second byte.
                    const bool free = image.m_header[0x24 + 8 * bank + page / 8] & (1 << (page % 8));
                    bits += free;
                    if (free) {
                        ASSERT_EQ(linked.count(offset), 0u);
                        ASSERT_EQ(FileBytes(image, offset, 1024), QByteArray(1024, '\0'));
                    }
                }
                // The count byte of a bank must equal the number of bits set in its map.
                ASSERT_EQ(bits, image.m_header[0x21 + 8 * bank]);
            }
        }
        EXPECT_GT(appendsRefused, 0); // the work ran the memory full at least once
        // Create makes the same file again for the next size, so this one is closed first.
        image.m_file.close();
    }
}

TEST_F(PageFileTest, FreeChainInAllImagesFreesEveryImageAndSavesItsHeader) {
    QStringList paths;
    for (int n : {1, 2}) {
        paths << folder.File(QString("Tarvik%1.dat").arg(n));
        CTKPageFile setup;
        ASSERT_TRUE(setup.OpenImage(paths.last(), true, 0x60, uint8_t(n), "230"));
        // Image 1 gets two pages in chain 4 and image 2 gets three, so the equal free counts at
        // the end come from freeing each chain whole.
        for (int i = 0; i < n + 1; ++i)
            ASSERT_TRUE(setup.AppendPage(4));
        ASSERT_TRUE(setup.AppendPage(8));
        ASSERT_TRUE(setup.SaveHeader(&setup.m_file));
    }
    // Placed between the two images, the missing file shows that the work goes on past one that
    // cannot be opened.
    paths.insert(1, folder.File("Missing.dat"));

    CTKPageFile all;
    all.FreeChainInAllImages(paths, 0xA0 + 4 * 4);
    EXPECT_FALSE(all.m_file.isOpen());
    EXPECT_FALSE(QFile::exists(folder.File("Missing.dat")));
    for (const QString& p : {paths[0], paths[2]}) {
        CTKPageFile check;
        ASSERT_TRUE(check.OpenImage(p, false, 0, 0, nullptr));
        EXPECT_EQ(check.GetChainPageCount(4), 0) << p.toStdString();
        EXPECT_EQ(check.GetChainPageCount(8), 1) << p.toStdString();
        // Of 62 pages only the one in chain 8 is still taken; the fresh object reads this from the
        // file, so the header was saved.
        EXPECT_EQ(check.GetFreePageCount(), 61) << p.toStdString();
    }

    // Through the installed list of the installation's images.
    struct OneImageHost : IImageHost {
        QStringList paths;
        QStringList ControllerImagePaths() override { return paths; }
    } host;
    host.paths = QStringList{paths[0]};
    {
        CScopedHost<IImageHost> scope(&host);
        CTKPageFile viaSource;
        // Without a list of paths the images come from the installed host's ControllerImagePaths,
        // here the first image alone.
        viaSource.FreeChainInAllImages(0xA0 + 4 * 8);
    }
    CTKPageFile check;
    ASSERT_TRUE(check.OpenImage(paths[0], false, 0, 0, nullptr));
    // Chain 4 was freed before and chain 8 just now, so every page behind the header is free
    // again.
    EXPECT_EQ(check.GetFreePageCount(), 62);
}

} // namespace
