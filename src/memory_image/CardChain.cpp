// The card chain: the block chain on the cards' chain head.

#include "memory_image/CardChain.h"

// Supplies the cards' chain number and head offset to the base class's block operations, so
// callers give only ranges, card numbers and image paths; freeing the whole chain needs just the
// head offset.
bool CTKCardChain::AddCardBlock(int first, int last, uint8_t group) {
    return AddBlock(CHAIN, HEAD_OFFSET, first, last, group);
}

bool CTKCardChain::SetCard(uint16_t number, bool enable, uint16_t cardholder) {
    return SetId(CHAIN, HEAD_OFFSET, number, enable, cardholder);
}

bool CTKCardChain::RemoveBlockInAllImages(const QStringList& imagePaths, int first, int last) {
    return CTKBlockChain::RemoveBlockInAllImages(imagePaths, CHAIN, HEAD_OFFSET, first, last);
}

bool CTKCardChain::DeleteChainInAllImages(const QStringList& imagePaths) {
    FreeChainInAllImages(imagePaths, HEAD_OFFSET);
    return true;
}
