// The frame CRC bit by bit, so that the simulator checks corvane's formula instead of copying it.

#include "SimCrc.h"

uint16_t SimCrc(const QByteArray& bytes) {
    uint16_t crc = 0;
    for (char c : bytes) {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    return crc;
}
