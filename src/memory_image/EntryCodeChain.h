// The keypad entry codes a controller accepts, as records in its image.

#pragma once

#include "memory_image/TKPageFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <cstdint>
#include <unordered_map>
#include <vector>

constexpr int TK_RECORD_SIZE = 8;
constexpr int TK_RECORDS_PER_PAGE = 127;
constexpr int TK_ENTRY_CODE_MAX_DIGITS = 8;
constexpr uint8_t TK_RECORD_IN_USE = 0x80;
constexpr uint8_t TK_RECORD_VALID = 0x40;

// Keypad codes of up to eight digits, 8-byte records in chain 4, 127 to a page.
class CTKEntryCodeChain : public CTKPageFile {
public:
    static constexpr uint8_t CHAIN = TK_CHAIN_ENTRY_CODES;
    static constexpr int HEAD_OFFSET = TKChainHeadOffset(TK_CHAIN_ENTRY_CODES);

    bool OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                   const char* version) override;

    // Replaces the record of the same code, else takes a free slot. False for a code that is not
    // 1 to 8 digits or when no slot can be had.
    bool AddEntryCode(const QString& code, bool suspended, bool deleted, uint8_t group, long cardholder);
    // False, with nothing built, for a code that is not 1 to 8 digits.
    static bool PackEntryCode(uint8_t* record, const QString& code, bool suspended, bool deleted,
                              uint8_t group, long cardholder);
    // Positions the file just behind the record with the same digit count and digits.
    bool FindEntryCode(const uint8_t* record);
    bool ReplaceEntryCode(const uint8_t* record);
    // Writes the record into the first free slot, growing the chain when every page is full.
    bool AddInFreeSlot(const uint8_t* record);
    bool DeleteChainInAllImages() { return DeleteChainInAllImages(ImageHost().ControllerImagePaths()); }
    bool DeleteChainInAllImages(const QStringList& imagePaths);

private:
    // What the chain holds, read once per open file so that adding thousands of codes does not
    // read the whole chain for each one. Rebuilt whenever the chain head is not the one it was
    // read from.
    struct Page {
        qint64 offset = 0;
        uint8_t freeCount = 0;
        std::bitset<TK_RECORDS_PER_PAGE> taken;
    };
    struct Slot {
        int page = 0;
        int index = 0;
    };
    bool IndexChain();
    void IndexRecord(const uint8_t* record, int page, int index);
    void NoteHead();
    bool AppendIndexedPage();
    bool WriteAt(qint64 offset, const uint8_t* bytes, int length);
    static uint64_t CodeKey(const uint8_t* record);

    bool m_indexed = false;
    std::array<uint8_t, TK_CHAIN_HEAD_SIZE> m_indexedHead{};
    std::vector<Page> m_pages;
    std::unordered_map<uint64_t, Slot> m_codes; // first record of each code in chain order
};
