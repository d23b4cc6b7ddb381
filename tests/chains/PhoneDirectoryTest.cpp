// The telephone directory chain of an image: pages for the row count, the name-order links, the
// bytes of an entry, and an image too small to hold it.
#include "ChainFixture.h"

#include "memory_image/PhoneDirectory.h"

#include <cstring>
#include <map>

namespace {

// File offset of the chain's four-byte head in the image header. A chain of two pages starting at
// page 2 reads 0x80, 2, 2, 0, where the third byte is the page count. A cleared chain reads four
// zeros.
constexpr int DIRECTORY_HEAD = 0xD8;

// Directory tables held in memory, as the document would fill the scratch table.
class FakeDirectoryTables : public CTKDirectoryTables {
public:
    int DirectoryRowCount() override { return int(rows.size()); }
    int DirectorySize() override { return directorySize; }
    bool PrepareDirectoryTables() override { return prepared; }
    std::vector<TKDirectoryRow> ReadScratchRows() override { return rows; }
    // Replaces the table with what the builder hands back, so a test finds EEAddress, ForwardLink
    // and BackLink in rows after BuildDirectory. Take pointers into rows after the build, not
    // before it.
    void WriteScratchLinks(const std::vector<TKDirectoryRow>& written) override { rows = written; }
    QStringList ReadDisplayMessages() override { return messages; }

    // n placeholder rows, codes 0 to n - 1, and 40 messages.
    explicit FakeDirectoryTables(int n) {
        // The index of a row equals its DirectoryCode, which Tenant relies on to find the row;
        // EntryNumberID runs one ahead of it.
        for (int i = 0; i < n; ++i) {
            TKDirectoryRow row;
            row.EntryNumberID = i + 1;
            row.DirectoryCode = i;
            rows.push_back(row);
        }
        // Forty texts fill the message page: 16 header bytes + 40 * 25 = 1016 of 1024 bytes.
        for (int i = 0; i < 40; ++i)
            messages << QString("Message %1").arg(i);
    }
    void Tenant(int code, long user, const QString& name, const QString& phone = "123") {
        // The code must be below the row count, because operator[] does not check it. A user other
        // than 0 is what makes the tests treat the row as in use.
        rows[size_t(code)].UserID = user;
        rows[size_t(code)].TenentName = name;
        rows[size_t(code)].PhoneNumber = phone;
    }

    std::vector<TKDirectoryRow> rows;
    QStringList messages;
    // Kept apart from the row count so that a test can give an empty table a nonzero size.
    int directorySize = 0;
    bool prepared = true;
};

class PhoneDirectoryTest : public ChainTest {
protected:
    // Builds the directory into a fresh 128 KB image and returns the file's bytes.
    QByteArray Build(FakeDirectoryTables& tables, const QString& name = "Tarvik1.dat") {
        const QString path = NewImage(name);
        CTKPhoneDirectory directory;
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function
        // returning QByteArray cannot do.
        EXPECT_TRUE(directory.OpenImage(path, false, 0, 0, nullptr));
        directory.ClearDirectory(DIRECTORY_HEAD);
        directory.BuildDirectory(tables);
        // The callers look at header bytes in the file, so the header is saved before the file is
        // read.
        EXPECT_TRUE(directory.SaveHeader(&directory.m_file));
        // Taken here because the directory object ends with this function.
        m_freePages = directory.GetFreePageCount();
        return FileBytes(path);
    }
    // The controller address (bank, high, low) of a file offset.
    static std::vector<int> Address(int offset) {
        // A bank is seen through a window that starts at 0x8000. Offset 0x900 gives bank 0, high
        // 0x89, low 0x00; the bank number comes from the whole offset, the other two bytes from
        // the offset within the bank.
        return {offset / BANK, (offset % BANK + 0x8000) >> 8, (offset % BANK) & 0xFF};
    }
    // A page holds a 16-byte header and 21 entries of 48 bytes, which fill it exactly: 16 + 21 *
    // 48 = 1024. Page 2, index 5 gives 2048 + 16 + 240 = 0x900. The index must stay within 0 to
    // 20.
    static int EntryOffset(int page, int index) { return page * PAGE + 16 + 48 * index; }

    int m_freePages = 0;
};

TEST_F(PhoneDirectoryTest, OnePageWithOneTenant) {
    FakeDirectoryTables tables(21);
    tables.Tenant(5, 300, "Smith", "555-1234");
    // A code of the user's own replaces the row's code 5 in the first two bytes of the entry: 105
    // is 0x69.
    tables.rows[5].UserDirectoryCode = "105";
    tables.rows[5].ExtendedTalkTime = true;
    const QByteArray file = Build(tables);

    // Directory page: bank 0 page 2; messages: page 3.
    EXPECT_EQ(Bytes(file, DIRECTORY_HEAD, 4), (std::vector<int>{0x80, 2, 2, 0}));
    // Two big-endian counts: room for 21 entries, of which 1 is in use.
    EXPECT_EQ(Bytes(file, 0xE0, 4), (std::vector<int>{0, 21, 0, 1}));
    // Address of the first entry in name order, then of the middle one. With a single tenant both
    // are entry 5, at 0x8900.
    EXPECT_EQ(Bytes(file, 0xE4, 3), (std::vector<int>{0, 0x89, 0x00}));
    EXPECT_EQ(Bytes(file, 0xE7, 3), (std::vector<int>{0, 0x89, 0x00}));
    // Address of the first display message: page 3 plus its 16-byte header is offset 0xC10, seen
    // at 0x8C10.
    EXPECT_EQ(Bytes(file, 0xEB, 3), (std::vector<int>{0, 0x8C, 0x10}));
    // The empty image has 126 free pages; one directory page and one message page leave 124.
    EXPECT_EQ(m_freePages, 124);

    // The page header starts with the link to the next page, 0x80 and the page number. The message
    // page below ends the chain, so its link is zero, and its sixth byte names the page before it.
    EXPECT_EQ(Bytes(file, 2 * PAGE, 16),
              (std::vector<int>{0x80, 3, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // In order: code 105, flags with 0x20 added for the extended talk time, 7 digits, the next and
    // previous entry in name order, and user 300 as 0x01, 0x2C. A lone entry links to itself both
    // ways.
    std::vector<int> entry = {0x00, 0x69, 0xE0, 7, 0, 0x89, 0x00, 0, 0x89, 0x00, 0x01, 0x2C};
    // The number is set to the right of 12 places behind asterisks, without its dash; the name is
    // filled up with blanks to 24.
    for (char c : QByteArray("*****5551234Smith                   "))
        entry.push_back(uint8_t(c));
    EXPECT_EQ(Bytes(file, 0x900, 48), entry);
    // Entries not in use carry their code alone.
    for (int i : {0, 4, 6, 20}) {
        EXPECT_EQ(Bytes(file, EntryOffset(2, i), 2), (std::vector<int>{0, i})) << i;
        EXPECT_TRUE(AllZero(file, EntryOffset(2, i) + 2, 46)) << i;
    }

    EXPECT_EQ(Bytes(file, 3 * PAGE, 16),
              (std::vector<int>{0, 0, 0x7F, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A message takes 25 bytes: 24 characters filled up with blanks, then a zero byte.
    EXPECT_EQ(file.mid(3 * PAGE + 16, 25), QByteArray("Message 0               ") + '\0');
    EXPECT_EQ(file.mid(3 * PAGE + 16 + 39 * 25, 25), QByteArray("Message 39              ") + '\0');
    EXPECT_TRUE(AllZero(file, 3 * PAGE + 1016, 8));

    // The scratch rows learn where their entries are.
    EXPECT_EQ(tables.rows[0].EEAddress, 0x8810);
    EXPECT_EQ(tables.rows[5].EEAddress, 0x8900);
    EXPECT_EQ(tables.rows[5].ForwardLink, 0x8900);
    EXPECT_EQ(tables.rows[5].BackLink, 0x8900);
    EXPECT_EQ(tables.rows[20].EEAddress, 0x8810 + 20 * 48);
    // A row without a tenant gets an address but stays out of the name-order ring.
    EXPECT_EQ(tables.rows[4].ForwardLink, 0);
}

TEST_F(PhoneDirectoryTest, PagesForTheRowCount) {
    struct Case {
        int rows, capacity, chainPages;
        std::vector<int> messages;
    };
    // Capacity is the row count rounded up to whole pages of 21, and the chain has one page more
    // for the messages. So 22 rows give capacity 42 and 3 pages, and the messages move on to page
    // 4, at 0x9010.
    const Case cases[] = {
        {1, 21, 2, {0, 0x8C, 0x10}},
        {21, 21, 2, {0, 0x8C, 0x10}},
        {22, 42, 3, {0, 0x90, 0x10}},
        {42, 42, 3, {0, 0x90, 0x10}},
    };
    for (const Case& c : cases) {
        FakeDirectoryTables tables(c.rows);
        // The only tenant sits in the last row, so the first-entry address in the header shows
        // where that last row was placed.
        tables.Tenant(c.rows - 1, 1, "Last");
        const QByteArray file = Build(tables, QString("Rows%1.dat").arg(c.rows));
        EXPECT_EQ(Bytes(file, 0xE0, 2), (std::vector<int>{0, c.capacity})) << c.rows;
        EXPECT_EQ(Bytes(file, DIRECTORY_HEAD + 2, 1), std::vector<int>{c.chainPages}) << c.rows;
        EXPECT_EQ(Bytes(file, 0xEB, 3), c.messages) << c.rows;
        const int last = c.rows - 1;
        // Row 21 is the first entry of the second directory page: 21 / 21 = 1 and 21 % 21 = 0,
        // hence page 3, index 0.
        EXPECT_EQ(Bytes(file, 0xE4, 3), Address(EntryOffset(2 + last / 21, last % 21))) << c.rows;
    }
}

TEST_F(PhoneDirectoryTest, NameOrderLinks) {
    struct Case {
        std::vector<QString> names; // by directory code
        std::vector<int> order;     // codes in name order
        int middle;                 // code of the middle entry
    };
    // Names are compared without regard to case: by plain character codes "Z" would come before
    // "x". The middle entry is at position (count - 1) / 2 of the name order, so four names give
    // position 1 and two names give position 0.
    const Case cases[] = {
        {{"Z", "x", "W", "y"}, {2, 1, 3, 0}, 1},
        {{"e", "D", "c", "B", "a"}, {4, 3, 2, 1, 0}, 2},
        {{"Baker", "adams"}, {1, 0}, 1},
        {{"Alpha"}, {0}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front().toStdString());
        // Two spare rows without a tenant must be left out of the links and of the count of
        // entries in use.
        FakeDirectoryTables tables(int(c.names.size()) + 2);
        for (size_t i = 0; i < c.names.size(); ++i)
            tables.Tenant(int(i), long(i + 1), c.names[i]);
        const QByteArray file = Build(tables, QString("Names%1.dat").arg(++n));
        const size_t count = c.order.size();
        EXPECT_EQ(Bytes(file, 0xE4, 3), Address(EntryOffset(2, c.order.front())));
        EXPECT_EQ(Bytes(file, 0xE7, 3), Address(EntryOffset(2, c.middle)));
        // The links form a ring, so the last entry leads on to the first. Adding count before
        // subtracting 1 keeps the unsigned index from wrapping when k is 0.
        for (size_t k = 0; k < count; ++k) {
            const int entry = EntryOffset(2, c.order[k]);
            EXPECT_EQ(Bytes(file, entry + 4, 3), Address(EntryOffset(2, c.order[(k + 1) % count]))) << k;
            EXPECT_EQ(Bytes(file, entry + 7, 3), Address(EntryOffset(2, c.order[(k + count - 1) % count])))
                << k;
        }
        EXPECT_EQ(Bytes(file, 0xE2, 2), (std::vector<int>{0, int(count)}));
    }
}

TEST(PhoneDirectoryEntry, Bytes) {
    struct Case {
        const char* what;
        long user, code;
        const char* userCode;
        const char* phone;
        const char* name;
        bool extended;
        std::vector<int> head; // bytes 0-3 and 10-11
        const char* digits;
    };
    // Only the digits of a phone number count, and the last 12 of them are kept: 14 digits lose
    // their leading "12". A user code that is empty, zero or not a number falls back to the
    // directory code, while "4660" is used as 0x1234. A negative user is stored as 0.
    const Case cases[] = {
        {"14 digits", 7, 3, "", "+1 (234) 567-890-1234", "A", false, {0, 3, 0xC0, 12, 0, 7}, "345678901234"},
        {"7 digits", 7, 3, "0", "5551234", "A", false, {0, 3, 0xC0, 7, 0, 7}, "*****5551234"},
        {"no digits", 7, 3, "abc", "", "A", true, {0, 3, 0xE0, 0, 0, 7}, "************"},
        {"own code", 0x1234, 3, "4660", "1", "A", false, {0x12, 0x34, 0xC0, 1, 0x12, 0x34}, "***********1"},
        {"negative user", -1, 300, "", "1", "A", false, {0x01, 0x2C, 0xC0, 1, 0, 0}, "***********1"},
    };
    for (const Case& c : cases) {
        TKDirectoryRow row;
        row.UserID = c.user;
        row.DirectoryCode = c.code;
        row.UserDirectoryCode = c.userCode;
        row.PhoneNumber = c.phone;
        row.TenentName = c.name;
        row.ExtendedTalkTime = c.extended;
        uint8_t entry[48];
        // The filler shows that BuildEntry writes the bytes itself, the zero links included, and
        // does not count on a cleared buffer.
        std::memset(entry, 0xEE, sizeof entry);
        CTKPhoneDirectory::BuildEntry(entry, row);
        EXPECT_EQ((std::vector<int>{entry[0], entry[1], entry[2], entry[3], entry[10], entry[11]}), c.head)
            << c.what;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(entry + 12), 12), QByteArray(c.digits)) << c.what;
        // The six link bytes are still zero here; they get their addresses when BuildDirectory
        // puts the entries in name order.
        EXPECT_EQ(std::vector<int>(entry + 4, entry + 10), std::vector<int>(6, 0)) << c.what;
    }
    // A long name is cut to 24 characters; Windows-1252 text.
    TKDirectoryRow row;
    row.UserID = 1;
    row.TenentName = QString::fromUtf8("Müller-Lüdenscheidt Family Trust");
    uint8_t entry[48];
    CTKPhoneDirectory::BuildEntry(entry, row);
    // The literal is split after \xFC because the "de" that follows would be read as more hex
    // digits of the escape.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(entry + 24), 24), QByteArray("M\xFCller-L\xFC"
                                                                                    "denscheidt Fami"));
}

TEST_F(PhoneDirectoryTest, EmptyDirectoryTable) {
    // With no rows, the reported size decides: 0 clears the header fields, any other size, here 5,
    // leaves them as they were.
    for (int size : {0, 5}) {
        const QString path = NewImage(QString("Empty%1.dat").arg(size));
        CTKPhoneDirectory directory;
        ASSERT_TRUE(directory.OpenImage(path, false, 0, 0, nullptr));
        // Marks the header bytes so that those the build writes can be told from those it leaves.
        for (int offset = 0xE0; offset < 0xEA; ++offset)
            directory.SetByte(offset, 0x11);
        FakeDirectoryTables tables(0);
        tables.directorySize = size;
        directory.BuildDirectory(tables);
        // Size 0 clears the capacity and the first and middle addresses but leaves the count of
        // entries in use at 0xE2.
        const std::vector<int> expected =
            size == 0 ? std::vector<int>{0, 0, 0x11, 0x11, 0, 0, 0, 0, 0, 0} : std::vector<int>(10, 0x11);
        std::vector<int> header;
        for (int offset = 0xE0; offset < 0xEA; ++offset)
            header.push_back(directory.GetByte(offset));
        EXPECT_EQ(header, expected) << size;
        EXPECT_EQ(directory.GetChainPageCount(14), 0);
    }
}

TEST_F(PhoneDirectoryTest, OutOfMemoryAllocatesNothing) {
    // 64 KB image with two pages left: 22 rows need two directory pages and a message page.
    const QString path = NewImage("Small.dat", 0x60);
    CTKPhoneDirectory directory;
    ASSERT_TRUE(directory.OpenImage(path, false, 0, 0, nullptr));
    uint8_t stamp[8];
    int page = 0;
    // Takes 60 of the 62 free pages of the image.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(directory.GetNewPage(stamp, page));
    FakeDirectoryTables tables(22);
    tables.Tenant(0, 1, "A");
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    directory.BuildDirectory(tables);
    EXPECT_EQ(boxes.Texts(), QStringList{"Out of memory when creating directory memory chain"});
    // The build is all or nothing: the two pages that were free are still free, and the scratch
    // rows have no addresses.
    EXPECT_EQ(directory.GetChainPageCount(14), 0);
    EXPECT_EQ(directory.GetFreePageCount(), 2);
    EXPECT_EQ(tables.rows[0].EEAddress, 0);

    // 21 rows fit exactly.
    FakeDirectoryTables fits(21);
    directory.BuildDirectory(fits);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(directory.GetChainPageCount(14), 2);
    EXPECT_EQ(directory.GetFreePageCount(), 0);
}

TEST_F(PhoneDirectoryTest, TooFewDisplayMessages) {
    FakeDirectoryTables tables(3);
    // Two short of the 40 messages that the page takes.
    tables.messages = tables.messages.mid(0, 38);
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    const QByteArray file = Build(tables);
    // One box for each of the two missing messages; the build still goes on.
    EXPECT_EQ(boxes.Texts(), QStringList(2, "Data base error. \nToo few entries in display messages"));
    EXPECT_EQ(file.mid(3 * PAGE + 16 + 37 * 25, 25), QByteArray("Message 37              ") + '\0');
    // The 58 bytes after message 37 are the two empty places of 25 and the 8 spare bytes at the
    // end of the page.
    EXPECT_TRUE(AllZero(file, 3 * PAGE + 16 + 38 * 25, PAGE - 16 - 38 * 25));
}

TEST_F(PhoneDirectoryTest, NamesAreLinkedInTheDatabasesTextOrder) {
    // The order the database sorts these names in (RecordsetTest): capitals of the code page fold.
    const QStringList sorted = {"adam", "Zed", "élodie", "Émile", "œil", "Œuvre"};
    FakeDirectoryTables tables(21);
    const int codes[] = {3, 1, 5, 0, 4, 2}; // table order differs from name order
    for (int i = 0; i < sorted.size(); ++i)
        tables.Tenant(codes[i], 100 + i, sorted[i]);
    Build(tables);
    // Forward links from the first entry in name order.
    std::map<long, const TKDirectoryRow*> byAddress;
    const TKDirectoryRow* first = nullptr;
    for (const TKDirectoryRow& row : tables.rows)
        if (row.UserID != 0) {
            // The pointers hold because nothing changes tables.rows after the build.
            byAddress[row.EEAddress] = &row;
            if (row.TenentName == sorted.front())
                first = &row;
        }
    ASSERT_NE(first, nullptr);
    QStringList walked;
    // The limit of 10 ends the walk when a wrong link makes a ring that misses the first entry. A
    // link to an unknown address yields a null pointer from the map and ends it too.
    for (const TKDirectoryRow* row = first; walked.size() < 10;) {
        walked << row->TenentName;
        row = byAddress[row->ForwardLink];
        if (row == first || !row)
            break;
    }
    // Equal lists also show that the ring closes after exactly these six names.
    EXPECT_EQ(walked, sorted);
}

TEST_F(PhoneDirectoryTest, ClearDirectoryFreesTheChain) {
    // Thirty rows take two directory pages and a message page, so pages 2 to 4 must be zero after
    // clearing.
    FakeDirectoryTables tables(30);
    tables.Tenant(3, 9, "Nine");
    const QString path = NewImage();
    CTKPhoneDirectory directory;
    ASSERT_TRUE(directory.OpenImage(path, false, 0, 0, nullptr));
    // Gives the bytes behind the message address something that clearing has to remove.
    directory.SetByte(0xEE, 4);
    directory.BuildDirectory(tables);
    // Saves the built chain first, so that the zeros found later come from clearing it.
    ASSERT_TRUE(directory.SaveHeader(&directory.m_file));
    directory.ClearDirectory(DIRECTORY_HEAD);
    ASSERT_TRUE(directory.SaveHeader(&directory.m_file));
    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, DIRECTORY_HEAD, 4), (std::vector<int>{0, 0, 0, 0}));
    // Capacity, entries in use, first and middle entry: nothing points into the freed pages.
    EXPECT_EQ(Bytes(file, 0xE0, 10), (std::vector<int>(10, 0)));
    EXPECT_EQ(Bytes(file, 0xEB, 6), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(AllZero(file, 2 * PAGE, 3 * PAGE));
    EXPECT_EQ(directory.GetFreePageCount(), 126);
}

} // namespace
