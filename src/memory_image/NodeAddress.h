// A node's address byte (network and node) and the names and numbers the program gives it.

#pragma once

#include <QString>
#include <cstdint>

// A node's address byte: the network in the high four bits, the node in the low ones.

inline uint8_t MakeNodeAddress(uint8_t net, uint8_t node) {
    return uint8_t(net << 4 | node);
}

// Network x 10 + node (23 for network 2, node 3) as the node address byte (0x23).
inline uint8_t PackNodeNumber(uint8_t nodeNumber) {
    return uint8_t((nodeNumber / 10) * 16 + nodeNumber % 10);
}

// Node is the low three bits with 0 read as 8: a whole-network address (0xF) gives node 7.
inline void SplitNodeAddress(uint8_t address, uint8_t& net, uint8_t& node) {
    net = uint8_t(address >> 4);
    node = uint8_t(address & 0x07);
    if (node == 0)
        node = 8;
}

// "A1" .. "H8": the network letter and the full low nibble.
inline QString NodeName(uint8_t address) {
    const char letter[2] = {char((address >> 4) + 64), 0};
    return QString::asprintf("%s%i", letter, address & 0x0F);
}
