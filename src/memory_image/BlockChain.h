// The block pages of a controller image that list which card or transmitter numbers are valid
// there and whose they are; the card and transmitter chains are this view bound to one medium.

#pragma once

#include "memory_image/TKPageFile.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Block page layout (chains 2 and 6): one page covers up to 474 consecutive numbers.
constexpr int TK_BLOCK_MARKER = 0xA0;
constexpr int TK_BLOCK_HEADER = 8;     // marker, first, last, group, 0, 0x7E
constexpr int TK_BLOCK_BITMAP = 16;    // inactive bitmap, one bit per number
constexpr int TK_BLOCK_SLOTS = 76;     // 16-bit cardholder slot per number
constexpr int TK_BLOCK_CAPACITY = 474; // numbers one page can hold
constexpr int TK_BLOCK_MAX_NUMBER = 0xFFFF;

// The page-file view that finds, adds, fills and removes ID-range block pages.
class CTKBlockChain : public CTKPageFile {
public:
    CTKBlockChain() = default;
    ~CTKBlockChain() override = default;

    bool OpenImage(QString path, bool create, uint8_t sizeCode, uint8_t nodeAddress,
                   const char* version) override;

    // True when a block page of chain t covers [first, last]; the file is then at its start.
    bool FindBlock(uint8_t t, int headOffset, int first, int last);
    // Makes sure a page covering [first, last] exists. False when the range is not a valid block
    // (outside 0-65535, reversed, or wider than a page) or no free page is left.
    bool AddBlock(uint8_t t, int headOffset, int first, int last, uint8_t group);
    // Links a page just taken from the allocator at the end of chain t and writes its block header.
    bool NewBlock(uint8_t t, uint8_t bank, uint8_t page, int first, int last, uint8_t group);
    // Marks id active (enable true) or not and writes its cardholder slot. False when no block
    // covers id or id lies past the last number a page can hold.
    bool SetId(uint8_t t, int headOffset, uint16_t id, bool enable, uint16_t user);
    // True when a block of chain t covers id and its bit and slot already say enable and user, so
    // that SetId would write nothing new. Read from the chain's index, without moving the file.
    bool HoldsId(uint8_t t, uint16_t id, bool enable, uint16_t user);
    // Reads bytes 8-15 of the page at the current position; the position stays at the page start.
    bool ReadBlockHeader(int headOffset, uint8_t* buffer);
    // Unlinks and frees the page covering [first, last]. False when there is none.
    bool RemoveBlock(uint8_t t, int headOffset, int first, int last);
    // RemoveBlock in every image given. An image without the block, or one that cannot be opened,
    // is skipped; every file is closed again.
    bool RemoveBlockInAllImages(const QStringList& imagePaths, uint8_t t, int headOffset, int first,
                                int last);
    // The same over every controller's image.
    bool RemoveBlockInAllImages(uint8_t t, int headOffset, int first, int last) {
        return RemoveBlockInAllImages(ImageHost().ControllerImagePaths(), t, headOffset, first, last);
    }
    // RemoveBlock for each range in turn, each image opened once for all of them: the same bytes as
    // removing the ranges one by one.
    bool RemoveBlocksInAllImages(const QStringList& imagePaths, uint8_t t, int headOffset,
                                 const std::vector<std::pair<int, int>>& ranges);

private:
    // The block pages of one chain in chain order, read once per open file so that setting
    // thousands of numbers neither walks the chain nor reads the page for each one. Rebuilt when another
    // chain is asked for, when the chain head is not the one it was read from, and after every change of the
    // chain made here.
    struct Block {
        qint64 offset = 0;
        int first = 0;
        int last = -1;             // a page whose header cannot be read matches nothing
        std::vector<uint8_t> body; // bytes 16-1023 (bitmap and slots) as the file holds them
    };
    // Asked at every number set or compared: the test stays inline, the reading does not.
    void IndexChain(uint8_t t) {
        if (!m_indexed || m_indexedChain != t || !ChainHeadHolds(TKChainHeadOffset(t), m_indexedHead))
            ReadChainIndex(t);
    }
    void ReadChainIndex(uint8_t t);
    // The block of the last answer when it covers [first, last] and is the only block that can.
    Block* LastHitCovering(int first, int last) {
        if (!m_disjoint || m_lastHit >= m_blocks.size())
            return nullptr;
        Block& block = m_blocks[m_lastHit];
        return block.first <= first && last <= block.last ? &block : nullptr;
    }

    // The first page of chain t covering [first, last] (the position is not moved); previous gets the start
    // of the page before it (-1 for the first page).
    Block* LocateBlock(uint8_t t, int first, int last, qint64& previous);
    bool ReadAt(qint64 offset, uint8_t* buffer, int length);
    bool WriteAt(qint64 offset, const uint8_t* buffer, int length);

    bool m_indexed = false;
    // The walk that made the index ended at the chain's end, not at the step limit of a looped chain.
    bool m_indexEnded = false;
    uint8_t m_indexedChain = 0;
    std::array<uint8_t, TK_CHAIN_HEAD_SIZE> m_indexedHead{};
    std::vector<Block> m_blocks;
    // No two blocks share a number, so a block that covers a range is the only one: numbers asked
    // in order mostly fall in the block of the last answer, which is then tried first.
    bool m_disjoint = false;
    size_t m_lastHit = 0;
};

// True when any node 1 to 8 of the network has programming data waiting.
bool NetHasProgrammingData(const uint8_t& network);
