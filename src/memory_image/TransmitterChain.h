// The transmitters a controller accepts, block by block, in its image.

#pragma once

#include "memory_image/BlockChain.h"

// Transmitter ID blocks: chain 2 of every controller image.
class CTKTransmitterChain : public CTKBlockChain {
public:
    static constexpr uint8_t CHAIN = TK_CHAIN_TRANSMITTERS;
    static constexpr int HEAD_OFFSET = TKChainHeadOffset(TK_CHAIN_TRANSMITTERS);

    bool AddTransmitterBlock(int first, int last, uint8_t group);
    bool SetTransmitter(uint16_t number, bool enable, uint16_t cardholder);
    // Over every controller's image, or over the images given.
    bool RemoveBlockInAllImages(int first, int last) {
        return RemoveBlockInAllImages(ImageHost().ControllerImagePaths(), first, last);
    }
    bool RemoveBlockInAllImages(const QStringList& imagePaths, int first, int last);
    // Several ranges at once, each image opened once for all of them.
    bool RemoveBlocksInAllImages(const std::vector<std::pair<int, int>>& ranges) {
        return RemoveBlocksInAllImages(ImageHost().ControllerImagePaths(), CHAIN, HEAD_OFFSET, ranges);
    }
    using CTKBlockChain::RemoveBlocksInAllImages;
    bool DeleteChainInAllImages() { return DeleteChainInAllImages(ImageHost().ControllerImagePaths()); }
    bool DeleteChainInAllImages(const QStringList& imagePaths);
};
