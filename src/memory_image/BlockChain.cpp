// Finds, adds, fills and removes the ID-range block pages of a controller image, keeping what it
// read of the chain while the file is open so that filling thousands of numbers stays linear.

#include "memory_image/BlockChain.h"

#include "platform/MessageBox.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The high byte comes first, as NewBlock writes it: the bytes 0x03 0xE8 give 1000.
int Word(const uint8_t* bytes) {
    return bytes[0] << 8 | bytes[1];
}

} // namespace

// Succeeds only when all length bytes arrive, so a short read at the end of the file counts as a
// failure. It shows no message, leaving that to the caller, and it moves the file position.
bool CTKBlockChain::ReadAt(qint64 offset, uint8_t* buffer, int length) {
    return m_file.seek(offset) && m_file.read(reinterpret_cast<char*>(buffer), length) == length;
}

bool CTKBlockChain::WriteAt(qint64 offset, const uint8_t* buffer, int length) {
    if (m_file.seek(offset) && m_file.write(reinterpret_cast<const char*>(buffer), length) == length)
        return true;
    AfxMessageBox("File Error", MB_ICONEXCLAMATION);
    return false;
}

// Works from wherever the file stands, which must be the start of a page. ReadAt moves the
// position, so it is put back afterwards, even when the read failed.
bool CTKBlockChain::ReadBlockHeader(int /*headOffset*/, uint8_t* buffer) {
    const qint64 page = m_file.pos();
    const bool read = ReadAt(page + TK_BLOCK_HEADER, buffer, 8);
    if (!read)
        AfxMessageBox("File Error", MB_ICONEXCLAMATION);
    m_file.seek(page);
    return read;
}

bool CTKBlockChain::OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                              const char* version) {
    // The index describes the file that was open before. It is dropped ahead of the open, so a
    // failed open leaves no old pages to be found either.
    m_indexed = false;
    m_blocks.clear();
    return CTKPageFile::OpenImage(std::move(path), create, sizeCode, nodeAddress, version);
}

// Walks the chain from its head and keeps each page's range and body in chain order. An empty
// chain gives an empty index that still counts as complete.
void CTKBlockChain::ReadChainIndex(uint8_t t) {
    const int head = TKChainHeadOffset(t);
    m_blocks.clear();
    m_indexEnded = true;
    if (SeekChainHead(t)) {
        m_indexEnded = false;
        // A damaged image may link pages in a circle: no chain is longer than the memory.
        for (int steps = GetTotalPages(); steps > 0; --steps) {
            Block block;
            block.offset = m_file.pos();
            uint8_t page[TK_PAGE_SIZE];
            // A page that cannot be read still gets its entry, with the default range 0 to -1 that
            // covers nothing. The entries around it thus keep their true neighbours, which
            // RemoveBlock needs to relink the chain.
            if (ReadAt(block.offset, page, TK_PAGE_SIZE)) {
                block.first = Word(page + TK_BLOCK_HEADER + 1);
                block.last = Word(page + TK_BLOCK_HEADER + 3);
                block.body.assign(page + TK_BLOCK_BITMAP, page + TK_PAGE_SIZE);
            } else {
                AfxMessageBox("File Error", MB_ICONEXCLAMATION);
            }
            m_blocks.push_back(std::move(block));
            // ReadAt has moved the position, and NextPage follows the link of the page the file
            // stands at, so the file must return to the page start first.
            m_file.seek(m_blocks.back().offset);
            if (!NextPage()) {
                m_indexEnded = true;
                break;
            }
        }
    }
    // With the ranges sorted by first number, comparing neighbours is enough to prove that none
    // overlap. 1-100 and 101-200 are disjoint; 1-100 and 100-200 share 100 and are not.
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(m_blocks.size());
    for (const Block& block : m_blocks)
        if (block.first <= block.last)
            ranges.emplace_back(block.first, block.last);
    std::sort(ranges.begin(), ranges.end());
    m_disjoint = true;
    for (size_t i = 1; i < ranges.size(); ++i)
        m_disjoint = m_disjoint && ranges[i].first > ranges[i - 1].second;
    m_lastHit = 0;
    // This copy of the chain head is what IndexChain compares later: a head changed by other means
    // no longer matches, and the chain is read again.
    std::copy_n(m_header.begin() + head, TK_CHAIN_HEAD_SIZE, m_indexedHead.begin());
    m_indexedChain = t;
    m_indexed = true;
}

CTKBlockChain::Block* CTKBlockChain::LocateBlock(uint8_t t, int first, int last, qint64& previous) {
    previous = -1;
    IndexChain(t);
    // The shortcut applies only to disjoint blocks. Where ranges overlap, the first page in chain
    // order has to win, so the search below starts from the front.
    if (Block* block = LastHitCovering(first, last)) {
        if (m_lastHit > 0)
            previous = m_blocks[m_lastHit - 1].offset;
        return block;
    }
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        Block& block = m_blocks[i];
        if (block.first <= first && last <= block.last) {
            m_lastHit = i;
            return &block;
        }
        previous = block.offset;
    }
    return nullptr;
}

bool CTKBlockChain::FindBlock(uint8_t t, int /*headOffset*/, int first, int last) {
    qint64 previous;
    const Block* block = LocateBlock(t, first, last, previous);
    return block && m_file.seek(block->offset);
}

// A page that already covers the range is enough, and its group is left as it is. The widest range
// accepted is 474 numbers: 1000-1473 passes, 1000-1474 does not.
bool CTKBlockChain::AddBlock(uint8_t t, int headOffset, int first, int last, uint8_t group) {
    // The controller reads a number's bit and slot at its distance from the block's first number:
    // a block wider than a page would send it into the next page.
    if (first < 0 || last > TK_BLOCK_MAX_NUMBER || first > last || last - first + 1 > TK_BLOCK_CAPACITY)
        return false;
    if (FindBlock(t, headOffset, first, last))
        return true;
    uint8_t stamp[8] = {};
    int page = 0;
    if (!GetNewPage(stamp, page))
        return false;
    return NewBlock(t, stamp[0], uint8_t(page), first, last, group);
}

bool CTKBlockChain::NewBlock(uint8_t t, uint8_t bank, uint8_t page, int first, int last, uint8_t group) {
    m_indexed = false;
    const int head = TKChainHeadOffset(t);
    const qint64 start = qint64(bank & 0x0F) * TK_BANK_SIZE + qint64(page) * TK_PAGE_SIZE;
    m_header[head + TK_HEAD_PAGE_COUNT] = uint8_t(m_header[head + TK_HEAD_PAGE_COUNT] + 1);
    // The count has just been raised, so 1 means the chain was empty: the page becomes the head.
    // Otherwise the last page's link must be pointed at it.
    if (m_header[head + TK_HEAD_PAGE_COUNT] == 1) {
        m_header[head + TK_HEAD_BANK] = uint8_t(TK_POINTER_VALID | bank);
        m_header[head + TK_HEAD_PAGE] = page;
        const uint8_t stamp[8] = {uint8_t(bank & 0x7F), 0, 0, 0x7F, 0, 0, 0, 0};
        WriteAt(start, stamp, 8);
    } else {
        SeekChainHead(t);
        // NextPage does the moving, so the loop needs no body. It stops on the last page, whose
        // first two bytes then take the link; the step limit ends it on a looped chain.
        for (int steps = GetTotalPages(); steps > 0 && NextPage(); --steps) {
        }
        const uint8_t link[2] = {uint8_t(TK_POINTER_VALID | bank), page};
        WriteAt(m_file.pos(), link, 2);
    }
    // The zeroed bitmap makes every number of the new page read as active, with slot 0, until
    // SetId changes it.
    std::array<uint8_t, TK_PAGE_SIZE - TK_BLOCK_HEADER> body{};
    body[0] = TK_BLOCK_MARKER;
    body[1] = uint8_t(first >> 8);
    body[2] = uint8_t(first);
    body[3] = uint8_t(last >> 8);
    body[4] = uint8_t(last);
    body[5] = group;
    body[6] = 0;
    body[7] = 0x7E;
    const uint8_t zero = 0;
    WriteAt(start + TK_PAGE_FREE_SLOTS, &zero, 1);
    WriteAt(start + TK_BLOCK_HEADER, body.data(), int(body.size()));
    // Leaves the file at the page start, as FindBlock does, so AddBlock ends at the same place
    // whether the page was found or made.
    m_file.seek(start);
    return true;
}

bool CTKBlockChain::SetId(uint8_t t, int /*headOffset*/, uint16_t id, bool enable, uint16_t user) {
    qint64 previous;
    Block* block = LocateBlock(t, id, id, previous);
    if (!block)
        return false;
    const int n = id - block->first;
    if (n >= TK_BLOCK_CAPACITY)
        return false;
    // Bits run from the highest down, and a set bit means inactive. For n = 10 the mask is 0x20 in
    // bitmap byte 1, and the slot is at body bytes 80 and 81, which are page bytes 96 and 97.
    const uint8_t mask = uint8_t(0x80 >> (n % 8));
    uint8_t* body = block->body.data();
    uint8_t& bits = body[n / 8];
    bits = enable ? uint8_t(bits & ~mask) : uint8_t(bits | mask);
    const int slot = TK_BLOCK_SLOTS - TK_BLOCK_BITMAP + 2 * n;
    // The change is made in the indexed body first and then written from it, so HoldsId sees the
    // new value without reading the page again.
    body[slot] = uint8_t(user >> 8);
    body[slot + 1] = uint8_t(user);
    // One write from the bit to the slot: the bytes between are the page's own.
    return WriteAt(block->offset + TK_BLOCK_BITMAP + n / 8, body + n / 8, slot + 2 - n / 8);
}

bool CTKBlockChain::HoldsId(uint8_t t, uint16_t id, bool enable, uint16_t user) {
    IndexChain(t);
    const Block* block = LastHitCovering(id, id);
    qint64 previous;
    if (!block)
        block = LocateBlock(t, id, id, previous);
    if (!block)
        return false;
    const int n = id - block->first;
    const size_t slot = size_t(TK_BLOCK_SLOTS - TK_BLOCK_BITMAP + 2 * n);
    // A block read from an image may claim a wider range than a page can hold; its numbers past
    // the capacity have no bit or slot to compare.
    if (n >= TK_BLOCK_CAPACITY || block->body.size() < slot + 2)
        return false;
    const bool active = (block->body[size_t(n / 8)] & (0x80 >> (n % 8))) == 0;
    return active == enable && block->body[slot] == uint8_t(user >> 8) &&
           block->body[slot + 1] == uint8_t(user);
}

bool CTKBlockChain::RemoveBlock(uint8_t t, int headOffset, int first, int last) {
    qint64 previous;
    const Block* block = LocateBlock(t, first, last, previous);
    if (!block)
        return false;
    const qint64 found = block->offset;
    // Taken as an index now because the entry is erased further down. The pointer is good only
    // while m_blocks is unchanged.
    const size_t removed = size_t(block - m_blocks.data());
    m_file.seek(found);
    // The following page is looked up before FreePage gives this one up. When there is none, next
    // has no meaning and hasNext decides.
    const bool hasNext = NextPage();
    const qint64 next = m_file.pos();
    m_file.seek(found);
    FreePage();

    const int head = headOffset;
    const uint8_t nextBank = uint8_t(TK_POINTER_VALID | BankOfOffset(next));
    const uint8_t nextPage = uint8_t(PageOfOffset(next));
    // In a chain A, B, C, removing B links A to C, removing C clears A's link, and removing A
    // makes B the head. The head's count and page change in m_header only; the caller has to save
    // it.
    if (previous >= 0) {
        const uint8_t link[2] = {hasNext ? nextBank : uint8_t(0), hasNext ? nextPage : uint8_t(0)};
        WriteAt(previous, link, 2);
        m_header[head + TK_HEAD_PAGE_COUNT] = uint8_t(m_header[head + TK_HEAD_PAGE_COUNT] - 1);
    } else if (hasNext) {
        m_header[head + TK_HEAD_BANK] = nextBank;
        m_header[head + TK_HEAD_PAGE] = nextPage;
        m_header[head + TK_HEAD_PAGE_COUNT] = uint8_t(m_header[head + TK_HEAD_PAGE_COUNT] - 1);
    } else {
        m_header[head + TK_HEAD_BANK] = 0;
        m_header[head + TK_HEAD_PAGE] = 0;
        m_header[head + TK_HEAD_PAGE_COUNT] = 0;
    }
    // The chain read again would be the same pages without this one: removing many blocks from one
    // image then reads the chain once. A looped chain, or another chain's head, is read again.
    if (m_indexEnded && head == TKChainHeadOffset(t)) {
        m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(removed));
        m_lastHit = 0;
        // The head's count has changed, and without this copy IndexChain would take the index for
        // outdated. Blocks that were disjoint stay so with one fewer.
        std::copy_n(m_header.begin() + head, TK_CHAIN_HEAD_SIZE, m_indexedHead.begin());
    } else {
        m_indexed = false;
    }
    return true;
}

bool CTKBlockChain::RemoveBlockInAllImages(const QStringList& imagePaths, uint8_t t, int headOffset,
                                           int first, int last) {
    return RemoveBlocksInAllImages(imagePaths, t, headOffset, {{first, last}});
}

bool CTKBlockChain::RemoveBlocksInAllImages(const QStringList& imagePaths, uint8_t t, int headOffset,
                                            const std::vector<std::pair<int, int>>& ranges) {
    // Every image is visited: one controller lacking the block must not leave it valid in the
    // controllers after it. Each is read once and only its changed pages are written: walking the
    // chain through the file costs a system call per pointer.
    KeepInMemory();
    for (const QString& path : imagePaths) {
        if (!OpenImage(path, false, 0, 0, nullptr))
            continue;
        bool any = false;
        for (const auto& [first, last] : ranges) {
            if (RemoveBlock(t, headOffset, first, last)) {
                GetFreePageCount(); // for its consistency check
                any = true;
            }
        }
        // RemoveBlock leaves the chain head and count in memory, so the header is saved once,
        // after all ranges, and before Commit.
        if (any)
            SaveHeader(&m_file);
        if (!m_file.Commit())
            AfxMessageBox("File Error", MB_ICONEXCLAMATION);
        m_file.close();
    }
    // The result is true even when no image held a block or some could not be opened, so it does
    // not tell whether anything was removed.
    return true;
}

bool NetHasProgrammingData(const uint8_t& network) {
    for (uint8_t node = 1; node <= 8; ++node)
        if (ImageHost().HasProgrammingData(network, node))
            return true;
    return false;
}
