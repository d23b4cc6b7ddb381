// Packs entry codes into image records and places each one (in place of the same code, else in the
// first free slot), with the chain read once per open file.

#include "memory_image/EntryCodeChain.h"

#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>

// Keeps keypad codes as fixed-size records in a page chain, with an in-memory index that spares a
// chain walk per code. AddEntryCode packs the code, then overwrites the record FindEntryCode
// locates or passes it to AddInFreeSlot. Both go through IndexChain, which reads the chain again
// when the head bytes differ from those the index was built from. FindEntryCode hands its result
// on as the file position, so its callers must step back one record before any other file access.
// The index holds offsets into the open file and is therefore dropped before another image is
// opened.
bool CTKEntryCodeChain::OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                                  const char* version) {
    m_indexed = false;
    m_pages.clear();
    m_codes.clear();
    return CTKPageFile::OpenImage(std::move(path), create, sizeCode, nodeAddress, version);
}

bool CTKEntryCodeChain::PackEntryCode(uint8_t* record, const QString& code, bool suspended, bool deleted,
                                      uint8_t group, long cardholder) {
    const int n = int(code.size());
    if (n < 1 || n > TK_ENTRY_CODE_MAX_DIGITS)
        return false;
    // Any other character would land in a nibble as a value the keypad cannot type.
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // A deleted code gets neither flag but keeps its digit count, so byte 0 stays nonzero: the
    // slot still counts as taken and the same code finds it again.
    uint8_t flags = 0;
    if (!deleted) {
        flags |= TK_RECORD_IN_USE;
        if (!suspended)
            flags |= TK_RECORD_VALID;
    }
    // The last digit goes into the highest nibble and unused nibbles are zero: "1234" becomes
    // 0x43210000.
    uint32_t value = 0;
    for (int i = 0; i < TK_ENTRY_CODE_MAX_DIGITS; ++i) {
        value <<= 4;
        if (i < n)
            value |= uint32_t(code.at(n - 1 - i).unicode() - '0');
    }
    // The count is at most 8 and so stays clear of the flag bits: a valid four-digit code gives
    // 0xC4.
    record[0] = uint8_t(flags | n);
    record[1] = uint8_t(value >> 24);
    record[2] = uint8_t(value >> 16);
    record[3] = uint8_t(value >> 8);
    record[4] = uint8_t(value);
    record[5] = group;
    record[6] = uint8_t(cardholder >> 8);
    record[7] = uint8_t(cardholder);
    return true;
}

uint64_t CTKEntryCodeChain::CodeKey(const uint8_t* record) {
    // The digit count is part of the key because "1" and "01" both pack to 0x10000000. Flags,
    // group and cardholder stay out, so a changed record still matches its code.
    return uint64_t(record[0] & 0x0F) << 32 | uint64_t(record[1]) << 24 | uint64_t(record[2]) << 16 |
           uint64_t(record[3]) << 8 | record[4];
}

void CTKEntryCodeChain::NoteHead() {
    std::copy_n(m_header.begin() + HEAD_OFFSET, TK_CHAIN_HEAD_SIZE, m_indexedHead.begin());
    m_indexed = true;
}

void CTKEntryCodeChain::IndexRecord(const uint8_t* record, int page, int index) {
    m_pages[size_t(page)].taken.set(size_t(index), record[0] != 0);
    // A record without a digit count holds no code.
    if ((record[0] & 0x0F) == 0)
        return;
    // Of duplicate codes the earliest slot is kept, whatever the order of indexing: page 0, slot 5
    // wins over page 2, slot 1.
    auto [it, added] = m_codes.try_emplace(CodeKey(record), Slot{page, index});
    if (!added && (page < it->second.page || (page == it->second.page && index < it->second.index)))
        it->second = Slot{page, index};
}

bool CTKEntryCodeChain::IndexChain() {
    if (m_indexed && ChainHeadHolds(HEAD_OFFSET, m_indexedHead))
        return true;
    m_pages.clear();
    m_codes.clear();
    // Every record of the chain may hold a code: no rehashing while they are indexed.
    m_codes.reserve(size_t(GetChainPageCount(CHAIN)) * TK_RECORDS_PER_PAGE);
    // Stays false until the walk is complete, so after a failed read the next call starts over
    // instead of using half an index.
    m_indexed = false;
    if (SeekChainHead(CHAIN)) {
        // A damaged image may link pages in a circle: no chain is longer than the memory.
        for (int steps = GetTotalPages(); steps > 0; --steps) {
            const qint64 start = m_file.pos();
            uint8_t page[TK_PAGE_SIZE];
            if (m_file.read(reinterpret_cast<char*>(page), TK_PAGE_SIZE) != TK_PAGE_SIZE) {
                AfxMessageBox("File Error", MB_ICONEXCLAMATION);
                return false;
            }
            m_pages.push_back(Page{start, page[TK_PAGE_FREE_SLOTS], {}});
            for (int i = 0; i < TK_RECORDS_PER_PAGE; ++i)
                IndexRecord(page + TK_PAGE_RECORDS + TK_RECORD_SIZE * i, int(m_pages.size()) - 1, i);
            // The read moved the position behind the page; it goes back to the page start before
            // NextPage follows the link.
            m_file.seek(start);
            if (!NextPage())
                break;
        }
    }
    NoteHead();
    return true;
}

bool CTKEntryCodeChain::WriteAt(qint64 offset, const uint8_t* bytes, int length) {
    if (m_file.seek(offset) && m_file.write(reinterpret_cast<const char*>(bytes), length) == length)
        return true;
    AfxMessageBox("File Error", MB_ICONEXCLAMATION);
    return false;
}

bool CTKEntryCodeChain::FindEntryCode(const uint8_t* record) {
    if (!IndexChain())
        return false;
    const auto it = m_codes.find(CodeKey(record));
    if (it == m_codes.end() || (record[0] & 0x0F) == 0)
        return false;
    const qint64 behind =
        m_pages[size_t(it->second.page)].offset + TK_PAGE_RECORDS + TK_RECORD_SIZE * (it->second.index + 1);
    return m_file.seek(behind);
}

bool CTKEntryCodeChain::ReplaceEntryCode(const uint8_t* record) {
    if (!FindEntryCode(record))
        return false;
    // The index needs no update: the new record has the same key and sits in the same slot.
    return WriteAt(m_file.pos() - TK_RECORD_SIZE, record, TK_RECORD_SIZE);
}

bool CTKEntryCodeChain::AppendIndexedPage() {
    if (GetFreePageCount() == 0)
        return false;
    if (!AppendPage(CHAIN))
        return false;
    // AppendPage leaves the position at the page's first record.
    m_pages.push_back(Page{m_file.pos() - TK_PAGE_RECORDS, TK_NEW_PAGE_SLOTS, {}});
    // Without noting the head again, a head changed by the append would make the next IndexChain
    // read the whole chain.
    NoteHead();
    return true;
}

bool CTKEntryCodeChain::AddInFreeSlot(const uint8_t* record) {
    if (!IndexChain())
        return false;
    if (m_pages.empty() && !AppendIndexedPage())
        return false;
    auto take = [&](int p) -> bool {
        Page& page = m_pages[size_t(p)];
        // The scan below passes only pages with a count above zero; at zero this byte would wrap
        // to 255.
        page.freeCount = uint8_t(page.freeCount - 1);
        WriteAt(page.offset + TK_PAGE_FREE_SLOTS, &page.freeCount, 1);
        for (int i = 0; i < TK_RECORDS_PER_PAGE; ++i) {
            if (page.taken.test(size_t(i)))
                continue;
            if (!WriteAt(page.offset + TK_PAGE_RECORDS + TK_RECORD_SIZE * i, record, TK_RECORD_SIZE))
                return false;
            IndexRecord(record, p, i);
            return true;
        }
        return false; // the count said free, the records did not: the count stays lowered
    };
    for (int p = 0; p < int(m_pages.size()); ++p)
        if (m_pages[size_t(p)].freeCount > 0 && take(p))
            return true;
    if (!AppendIndexedPage())
        return false;
    return take(int(m_pages.size()) - 1);
}

bool CTKEntryCodeChain::AddEntryCode(const QString& code, bool suspended, bool deleted, uint8_t group,
                                     long cardholder) {
    uint8_t record[TK_RECORD_SIZE];
    if (!PackEntryCode(record, code, suspended, deleted, group, cardholder))
        return false;
    if (FindEntryCode(record)) {
        // A record that already says the same is not written again: at a rebuild most do.
        const qint64 at = m_file.pos() - TK_RECORD_SIZE;
        uint8_t held[TK_RECORD_SIZE];
        if (m_file.seek(at) && m_file.read(reinterpret_cast<char*>(held), TK_RECORD_SIZE) == TK_RECORD_SIZE &&
            std::memcmp(held, record, TK_RECORD_SIZE) == 0)
            return true;
        // The comparison moved the file position, so the write goes by the saved offset.
        return WriteAt(at, record, TK_RECORD_SIZE);
    }
    return AddInFreeSlot(record);
}

bool CTKEntryCodeChain::DeleteChainInAllImages(const QStringList& imagePaths) {
    FreeChainInAllImages(imagePaths, HEAD_OFFSET);
    return true;
}
