// The cardholder records of a controller image: expiry, validation groups, active or not.

#pragma once

#include "memory_image/TKPageFile.h"

#include <QDate>
#include <array>
#include <cstdint>
#include <vector>

// Cardholder records: slot n of chain 8 is cardholder n, 127 slots to a page.
class CTKUserChain : public CTKPageFile {
public:
    static constexpr uint8_t CHAIN = TK_CHAIN_CARDHOLDERS;
    static constexpr int HEAD_OFFSET = TKChainHeadOffset(TK_CHAIN_CARDHOLDERS);

    bool OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                   const char* version) override;

    bool WriteUser(int n, bool inactive, bool inUse, uint8_t group1, uint8_t group2, uint8_t group3,
                   uint8_t group4, bool neverExpires, const QDate& expiry);
    static bool BuildUserRecord(uint8_t* record, uint8_t flags, uint8_t group1, uint8_t group2,
                                uint8_t group3, uint8_t group4, bool neverExpires, const QDate& expiry);
    bool WriteUserAt(int n, const uint8_t* record);
    // Positions the file at slot n, growing the chain as far as it needs. False, with nothing
    // appended, when the image has too few free pages for that.
    bool SeekUser(int n);

private:
    // Page starts of the chain, read once per open file; rebuilt whenever the chain head is not
    // the one they were read from.
    bool IndexChain();

    bool m_indexed = false;
    std::array<uint8_t, TK_CHAIN_HEAD_SIZE> m_indexedHead{};
    std::vector<qint64> m_pages;
};
