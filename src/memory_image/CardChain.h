// The cards a controller accepts, block by block, in its image.

#pragma once

#include "memory_image/BlockChain.h"

// Card ID blocks: chain 6 of every controller image.
class CTKCardChain : public CTKBlockChain {
public:
    static constexpr uint8_t CHAIN = TK_CHAIN_CARDS;
    static constexpr int HEAD_OFFSET = TKChainHeadOffset(TK_CHAIN_CARDS);

    bool AddCardBlock(int first, int last, uint8_t group);
    bool SetCard(uint16_t number, bool enable, uint16_t cardholder);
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
