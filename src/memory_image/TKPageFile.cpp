// Hands out and frees pages, walks and extends chains; while the image is open the header in memory
// is the authority for the allocation table and chain heads, until the header is saved.

#include "memory_image/TKPageFile.h"

#include "platform/MessageBox.h"

#include <cstring>

namespace {
// Shown only while g_bReportMemoryErrors is set. Callers carry on in the same way whether or not
// the box appears, so these messages diagnose and do not stop an operation.
void ReportIfTesting(const QString& text) {
    if (g_bReportMemoryErrors)
        AfxMessageBox(text);
}

void ReportInvalidAddress(qint64 target, int bank, int page) {
    ReportIfTesting(
        QString::asprintf("INVALID CONTROLLER ADDRESS ACCESSED\n\nAddress: %x\nBank: %d\nPage: %d",
                          unsigned(target), bank, page));
}
} // namespace

CTKPageFile::~CTKPageFile() {
    if (m_file.isOpen())
        m_file.close();
}

bool CTKPageFile::OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                            const char* version) {
    if (m_file.isOpen())
        m_file.close();
    // The remembered tails are offsets into the image opened before. Another image may hold the
    // same head bytes, so the head comparison in SeekCachedTail could not tell the two apart.
    ForgetTails();
    if (!CTKMemory::OpenImage(path, create, sizeCode, nodeAddress, version))
        return false;
    // Unbuffered: pages and header are written through this one handle and read back at once.
    m_file.setFileName(path);
    const bool opened =
        m_bInMemory ? m_file.OpenInMemory(path, m_shared)
                    : m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered);
    if (!opened) {
        ReportUnableToOpen(path);
        return false;
    }
    return true;
}

bool CTKPageFile::ReadBytes(void* data, qint64 length) {
    return m_file.read(static_cast<char*>(data), length) == length;
}

bool CTKPageFile::WriteBytes(const void* data, qint64 length) {
    return m_file.write(static_cast<const char*>(data), length) == length;
}

bool CTKPageFile::PageFileError(const char* text) {
    AfxMessageBox(QString::fromLatin1(text), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// The first byte is read alone because it decides whether there is a link at all. Without the
// valid bit the position steps back that one byte, which lets AppendPage write a new link exactly
// where the walk stopped.
bool CTKPageFile::NextPage() {
    uint8_t pointer[2];
    if (!ReadBytes(pointer, 1))
        return PageFileError();
    if (!(pointer[0] & TK_POINTER_VALID)) {
        if (!Seek(Position() - 1))
            return PageFileError();
        return false;
    }
    if (!ReadBytes(pointer + 1, 1))
        return PageFileError();
    return SeekPage(pointer[0] & TK_POINTER_BANK_MASK, pointer[1]);
}

bool CTKPageFile::SeekPage(int bank, int page) {
    const qint64 target = PageOffset(bank, page);
    // A page beyond the memory ends the chain there.
    if (target >= qint64(m_memorySize)) {
        ReportInvalidAddress(target, bank, page);
        return false;
    }
    if (!Seek(target))
        return PageFileError();
    return true;
}

bool CTKPageFile::SeekChainHead(int type) {
    if (type < 0 || type >= TK_CHAIN_COUNT)
        return false;
    // The head comes from the header in memory, so pages linked since the last SaveHeader are
    // found. The page count alone decides that a chain is empty; the valid bit is not tested here.
    const uint8_t* head = m_header.data() + TKChainHeadOffset(type);
    if (head[TK_HEAD_PAGE_COUNT] == 0)
        return false;
    return SeekPage(head[TK_HEAD_BANK] & TK_POINTER_BANK_MASK, head[TK_HEAD_PAGE]);
}

bool CTKPageFile::GetNewPage(uint8_t* pageHeader, int& page) {
    // Banks 8-15 of a 512 KB image cannot be named by a page pointer.
    for (int bank = 0; bank < TK_LINKABLE_BANKS; ++bank) {
        uint8_t* entry = m_header.data() + TK_OFS_PAT + TK_PAT_ENTRY_SIZE * bank;
        if (entry[TK_PAT_FPC] == 0)
            continue;
        // A set bit means a free page. The four map bytes cover the 32 pages of a bank, and the
        // lowest set bit wins.
        int j = 0;
        while (j < 4 && entry[TK_PAT_MAP + j] == 0)
            ++j;
        if (j == 4)
            continue; // count without pages: nothing to take here
        int k = 0;
        while (!(entry[TK_PAT_MAP + j] & (1 << k)))
            ++k;
        // With byte 0 empty and bit 3 the lowest one set in byte 1, the page is 8 * 1 + 3 = 11.
        const int found = 8 * j + k;
        const qint64 offset = PageOffset(bank, found);
        if (offset >= qint64(m_memorySize))
            continue; // a bank this memory does not have

        if (found > 0x1F)
            ReportIfTesting(QString::asprintf(
                "In GetNewPage() the page was > 0x1f - it was %02x - which is illegal.", found));
        if (bank == 0 && found < TK_HEADER_PAGES)
            ReportIfTesting(
                QString::asprintf("In GetNewPage the page was < 2 - it was %02x - which is illegal.", found));

        // The page is taken in the header in memory only. Bit and count change together, since the
        // scan above relies on the count to skip full banks.
        entry[TK_PAT_MAP + j] &= uint8_t(~(1 << k));
        --entry[TK_PAT_FPC];

        pageHeader[0] = uint8_t(bank);
        pageHeader[1] = 0;
        pageHeader[2] = TK_NEW_PAGE_SLOTS;
        pageHeader[3] = TK_NEW_PAGE_SLOTS;
        pageHeader[4] = pageHeader[5] = pageHeader[6] = 0;
        page = found;

        // A fresh page reads as the end of a chain.
        const uint8_t stamp[10] = {uint8_t(bank), 0, TK_NEW_PAGE_SLOTS, TK_NEW_PAGE_SLOTS, 0, 0, 0, 0, 0, 0};
        if (!Seek(offset) || !WriteBytes(stamp, sizeof stamp)) {
            // Not stamped: it stays free rather than leak.
            entry[TK_PAT_MAP + j] |= uint8_t(1 << k);
            ++entry[TK_PAT_FPC];
            return PageFileError();
        }
        return true;
    }
    return false;
}

void CTKPageFile::FreePage() {
    ForgetTails();
    // The position must be the first byte of the page: bank and page come from division and would
    // tolerate any offset inside it, but a whole page of zeros is written from here.
    const qint64 position = Position();
    const int bank = BankOfOffset(position);
    const int page = PageOfOffset(position);
    if (page > 0x1F)
        ReportIfTesting(
            QString::asprintf("In FreePage() the page was > 0x1f - it was %02x - which is illegal.", page));
    if (bank == 0 && page < TK_HEADER_PAGES)
        ReportIfTesting(
            QString::asprintf("In FreePage() the page was < 2 - it was %02x - which is illegal.", page));

    if (bank < TK_BANK_COUNT) {
        uint8_t* entry = m_header.data() + TK_OFS_PAT + TK_PAT_ENTRY_SIZE * bank;
        const uint8_t bit = uint8_t(1 << (page % 8));
        uint8_t& map = entry[TK_PAT_MAP + page / 8];
        // The count rises only when the bit was clear, so freeing a page twice does not count it
        // twice. Page 11 is bit 3 of map byte 1.
        if (!(map & bit)) {
            map |= bit;
            ++entry[TK_PAT_FPC];
        }
    }
    static const char zeros[TK_PAGE_SIZE] = {};
    if (!WriteBytes(zeros, TK_PAGE_SIZE))
        PageFileError();
}

void CTKPageFile::FreeChain(int headOffset) {
    ForgetTails();
    if (headOffset < TK_OFS_CHAIN_HEADS || headOffset > TKChainHeadOffset(TK_CHAIN_COUNT - 1))
        return;
    if (!Seek(headOffset)) {
        PageFileError();
        return;
    }
    // A chain head begins with the same two bytes as a page pointer, so NextPage can follow it
    // from the file. When it leads nowhere, the head in memory stays as it was.
    if (!NextPage())
        return;
    std::memset(m_header.data() + headOffset, 0, TK_CHAIN_HEAD_SIZE);
    // A freed page is zero, so even a chain that loops back ends at the first page seen again.
    for (;;) {
        const qint64 current = Position();
        // The link has to be followed before FreePage zeroes the page that holds it. The position
        // is then put back on the current page, because FreePage works where the file stands.
        const bool more = NextPage();
        const qint64 next = Position();
        if (!Seek(current)) {
            PageFileError();
            return;
        }
        FreePage();
        if (!more)
            break;
        if (!Seek(next)) {
            PageFileError();
            return;
        }
    }
}

void CTKPageFile::ReportOutOfRange(qint64 position) {
    ReportIfTesting(QString::asprintf("OUT OF RANGE ERROR\n\nFile: %s\nAdress: %x", qUtf8Printable(m_path),
                                      unsigned(position + 0x3FA)));
}

bool CTKPageFile::AppendPage(int type) {
    if (type < 0 || type >= TK_CHAIN_COUNT)
        return false;
    uint8_t pageHeader[8] = {};
    int page = 0;
    if (!GetNewPage(pageHeader, page))
        return false;
    const int bank = pageHeader[0] & 0x0F;
    uint8_t* head = m_header.data() + TKChainHeadOffset(type);
    // Kept for two uses: giveBack restores it, and SeekCachedTail compares it with the head stored
    // at the previous append, which the raised count in the live head would no longer match.
    uint8_t savedHead[TK_CHAIN_HEAD_SIZE];
    std::memcpy(savedHead, head, sizeof savedHead);
    // The last page's link as it was, restored when the page cannot be taken after all.
    qint64 linkAt = -1;
    uint8_t savedLink[2] = {0, 0};
    // A chain that cannot be walked or a page that cannot be written gets nothing: the last page's
    // link, the head (with its page count) and the page go back as they were.
    const auto giveBack = [&] {
        if (linkAt >= 0 && Seek(linkAt))
            WriteBytes(savedLink, sizeof savedLink);
        std::memcpy(head, savedHead, sizeof savedHead);
        if (Seek(PageOffset(bank, page)))
            FreePage();
        return false;
    };
    const auto writeFailed = [&] {
        PageFileError();
        return giveBack();
    };
    ++head[TK_HEAD_PAGE_COUNT];

    uint8_t previous[2] = {0, 0};
    // The first page is named by the head itself, so no page needs a new link and the back
    // reference stays 0, 0.
    if (head[TK_HEAD_PAGE_COUNT] == 1) {
        head[TK_HEAD_BANK] = uint8_t(TK_POINTER_VALID | bank);
        head[TK_HEAD_PAGE] = uint8_t(page);
        if (!SeekChainHead(type))
            return giveBack();
    } else {
        if (!SeekCachedTail(type, savedHead)) {
            if (!SeekChainHead(type))
                return giveBack();
            // Bounded walk: a damaged chain that loops must not hang the program.
            int steps = 0;
            while (NextPage()) {
                if (++steps > GetTotalPages())
                    return giveBack();
            }
        }
        // The walk stopped at the last page's empty pointer, which is also the first byte of that
        // page. This one offset therefore serves for the link and for the back reference.
        const qint64 last = Position();
        const uint8_t link[2] = {uint8_t(TK_POINTER_VALID | bank), uint8_t(page)};
        if (!ReadBytes(savedLink, sizeof savedLink) || !Seek(last))
            return writeFailed();
        // Set only once the old link has been read, so giveBack never writes back bytes that were
        // not fetched.
        linkAt = last;
        if (!WriteBytes(link, 2) || !Seek(last))
            return writeFailed();
        // Following the link just written moves to the new page.
        if (!NextPage())
            return giveBack();
        previous[0] = uint8_t(BankOfOffset(last));
        previous[1] = uint8_t(PageOfOffset(last));
    }

    // Replaces the stamp from GetNewPage: no link onward, and bytes 4 and 5 name the page before.
    // After bank 1, page 5 they hold 1 and 5, without the valid bit.
    const uint8_t start[6] = {0, 0, TK_NEW_PAGE_SLOTS, 0, previous[0], previous[1]};
    if (!WriteBytes(start, sizeof start))
        return writeFailed();
    // The position is six bytes into the page, and 6 + 0x3F9 = 0x3FF, the last byte of a 1024-byte
    // page.
    if (Position() + 0x3F9 >= qint64(m_memorySize))
        ReportOutOfRange(Position());
    static const char zeros[TK_PAGE_SIZE - 6] = {};
    if (!WriteBytes(zeros, sizeof zeros))
        return writeFailed();
    if (Position() > qint64(m_memorySize))
        ReportOutOfRange(Position());
    // The zeros ended at the end of the page. Going back by the page size less TK_PAGE_RECORDS
    // lands on the first record byte.
    if (!Seek(Position() - (TK_PAGE_SIZE - TK_PAGE_RECORDS)))
        return PageFileError("Seek Error");
    // Remembered only after the page is linked and written, together with the raised count, so the
    // next append finds a matching head.
    m_tails[size_t(type)].offset = PageOffset(bank, page);
    std::memcpy(m_tails[size_t(type)].head, head, TK_CHAIN_HEAD_SIZE);
    return true;
}

bool CTKPageFile::SeekCachedTail(int type, const uint8_t* head) {
    const Tail& tail = m_tails[size_t(type)];
    if (tail.offset < 0 || std::memcmp(tail.head, head, TK_CHAIN_HEAD_SIZE) != 0)
        return false;
    const qint64 position = Position();
    uint8_t link = 0;
    // Reading the link moves the position one byte on, hence the second seek to the same offset. A
    // page that has gained a link no longer ends the chain and is refused.
    if (Seek(tail.offset) && ReadBytes(&link, 1) && !(link & TK_POINTER_VALID) && Seek(tail.offset))
        return true;
    Seek(position);
    return false;
}

int CTKPageFile::GetFreePageCount() {
    int free = 0;
    int linkable = 0;
    for (int bank = 0; bank < TK_BANK_COUNT; ++bank) {
        const int fpc = m_header[TK_OFS_PAT + TK_PAT_ENTRY_SIZE * bank + TK_PAT_FPC];
        free += fpc;
        if (bank < TK_LINKABLE_BANKS)
            linkable += fpc;
    }
    int used = 0;
    for (int type = 0; type < TK_CHAIN_COUNT; ++type)
        used += GetChainPageCount(type);
    // Of 64 pages with 10 in chains, 54 less the header pages should be free. A mismatch is only
    // reported; the result still comes from the allocation table.
    const int expected = GetTotalPages() - used - TK_HEADER_PAGES;
    if (free != expected)
        ReportIfTesting(QString::asprintf("Free Page Mismatch\n\nPAT free pages: %d\nPPT free pages: %d",
                                          free, expected));
    // Free pages in the higher banks count for the check above but not here, because GetNewPage
    // cannot hand them out.
    return linkable;
}

void CTKPageFile::FreeChainInAllImages(const QStringList& imagePaths, int headOffset) {
    for (const QString& path : imagePaths) {
        if (!OpenImage(path, false, 0, 0, nullptr))
            continue;
        FreeChain(headOffset);
        // FreeChain cleared the head and marked the pages free in memory only. Without this save
        // the file's header would still point at pages that are now zero.
        SaveHeader(&m_file);
        m_file.close();
    }
}
