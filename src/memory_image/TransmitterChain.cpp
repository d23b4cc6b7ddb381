// The transmitter chain: the block chain on the transmitters' chain head.

#include "memory_image/TransmitterChain.h"

bool CTKTransmitterChain::AddTransmitterBlock(int first, int last, uint8_t group) {
    return AddBlock(CHAIN, HEAD_OFFSET, first, last, group);
}

bool CTKTransmitterChain::SetTransmitter(uint16_t number, bool enable, uint16_t cardholder) {
    return SetId(CHAIN, HEAD_OFFSET, number, enable, cardholder);
}

bool CTKTransmitterChain::RemoveBlockInAllImages(const QStringList& imagePaths, int first, int last) {
    // The base class must be named: the overloads declared in this class hide its five-argument
    // version.
    return CTKBlockChain::RemoveBlockInAllImages(imagePaths, CHAIN, HEAD_OFFSET, first, last);
}

bool CTKTransmitterChain::DeleteChainInAllImages(const QStringList& imagePaths) {
    // Images that cannot be opened are skipped without a result, so the true returned below does
    // not mean that every image was changed.
    FreeChainInAllImages(imagePaths, HEAD_OFFSET);
    return true;
}
