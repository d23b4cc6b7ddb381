// Writes cardholder n into slot n of the cardholder chain, growing the chain only as far as needed.

#include "memory_image/UserChain.h"

#include "memory_image/EntryCodeChain.h"
#include "platform/MessageBox.h"

#include <algorithm>

bool CTKUserChain::OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                             const char* version) {
    m_indexed = false;
    m_pages.clear();
    return CTKPageFile::OpenImage(std::move(path), create, sizeCode, nodeAddress, version);
}

bool CTKUserChain::BuildUserRecord(uint8_t* record, uint8_t flags, uint8_t group1, uint8_t group2,
                                   uint8_t group3, uint8_t group4, bool neverExpires, const QDate& expiry) {
    record[0] = flags;
    record[1] = group1;
    record[2] = group2;
    record[3] = group3;
    record[4] = group4;
    record[5] = record[6] = record[7] = 0;
    if (!neverExpires) {
        // The year byte counts from 1990. A date before that (or none) must not wrap into a year
        // far ahead: it is stored as the first day the controller knows, which has passed.
        QDate date = expiry;
        if (!date.isValid() || date.year() < 1990)
            date = QDate(1990, 1, 1);
        else if (date.year() > 1990 + 255)
            date = QDate(1990 + 255, 12, 31);
        record[5] = uint8_t(date.day());
        record[6] = uint8_t(date.month());
        record[7] = uint8_t(date.year() - 1990);
    }
    return true;
}

bool CTKUserChain::WriteUser(int n, bool inactive, bool inUse, uint8_t group1, uint8_t group2, uint8_t group3,
                             uint8_t group4, bool neverExpires, const QDate& expiry) {
    uint8_t flags = 0;
    if (!inactive)
        flags |= TK_RECORD_VALID;
    if (inUse)
        flags |= TK_RECORD_IN_USE;
    uint8_t record[TK_RECORD_SIZE];
    BuildUserRecord(record, flags, group1, group2, group3, group4, neverExpires, expiry);
    return WriteUserAt(n, record);
}

bool CTKUserChain::WriteUserAt(int n, const uint8_t* record) {
    if (!SeekUser(n))
        return false;
    if (m_file.write(reinterpret_cast<const char*>(record), TK_RECORD_SIZE) == TK_RECORD_SIZE)
        return true;
    AfxMessageBox("File Error", MB_ICONEXCLAMATION);
    return false;
}

bool CTKUserChain::IndexChain() {
    if (m_indexed && ChainHeadHolds(HEAD_OFFSET, m_indexedHead))
        return true;
    m_pages.clear();
    if (SeekChainHead(CHAIN)) {
        // A damaged image may link pages in a circle: no chain is longer than the memory.
        for (int steps = GetTotalPages(); steps > 0; --steps) {
            m_pages.push_back(m_file.pos());
            if (!NextPage())
                break;
        }
    }
    std::copy_n(m_header.begin() + HEAD_OFFSET, TK_CHAIN_HEAD_SIZE, m_indexedHead.begin());
    m_indexed = true;
    return true;
}

bool CTKUserChain::SeekUser(int n) {
    if (n < 0)
        return false;
    const int pagesNeeded = n / TK_RECORDS_PER_PAGE + 1;
    const int missing = pagesNeeded - GetChainPageCount(CHAIN);
    if (missing > 0) {
        // Check before growing: a slot out of reach must not eat the free pages on its way.
        if (missing > GetFreePageCount())
            return false;
        for (int i = 0; i < missing; ++i)
            if (!AppendPage(CHAIN))
                return false;
    }
    IndexChain();
    const size_t page = size_t(n / TK_RECORDS_PER_PAGE);
    if (page >= m_pages.size())
        return false;
    return m_file.seek(m_pages[page] + TK_PAGE_RECORDS + TK_RECORD_SIZE * (n % TK_RECORDS_PER_PAGE));
}
