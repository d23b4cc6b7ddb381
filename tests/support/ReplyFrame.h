// Reply frames as a controller sends them, for the tests that feed the line's readers.
#pragma once

#include "communication/Frame.h"

#include <QByteArray>
#include <cstdint>

// A reply frame from address with type and data, CRC included.
inline QByteArray Reply(uint8_t address, uint8_t type, const QByteArray& data = {}) {
    const int len = int(data.size()) + 4;
    QByteArray frame(len + 4, 0);
    frame[2] = char(len >> 8);
    frame[3] = char(len & 0xFF);
    frame[4] = char(address);
    frame[5] = char(type);
    frame.replace(6, data.size(), data);
    AppendFrameCrc(reinterpret_cast<uint8_t*>(frame.data()));
    return frame;
}
