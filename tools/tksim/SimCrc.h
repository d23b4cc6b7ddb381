// The simulator's own frame CRC, worked out apart from corvane's.

#pragma once

#include <QByteArray>
#include <cstdint>

// CRC-16/KERMIT done bit by bit (reflected polynomial 0x8408, start 0, no final XOR). Kept apart
// from the program's own table-free formula on purpose: a peer that agrees with it proves both.
uint16_t SimCrc(const QByteArray& bytes);
