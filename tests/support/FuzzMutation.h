// Damaged copies of a good input for the bounded fuzz tests: a fixed seed makes every run feed the
// same inputs, so a failure found in CI is found again on a desk.

#pragma once

#include <QByteArray>
#include <cstdint>
#include <random>

// Makes damaged copies of a sample: bits flipped, bytes overwritten, inserted, deleted, repeated or
// cut off, one to four changes a copy.
class CFuzzMutator {
public:
    explicit CFuzzMutator(uint32_t seed) : m_random(seed) {}

    int Below(int n) { return n <= 0 ? 0 : int(m_random() % uint32_t(n)); }
    uint8_t Byte() { return uint8_t(m_random()); }

    QByteArray Mutate(QByteArray bytes) {
        const int changes = 1 + Below(4);
        for (int i = 0; i < changes; ++i) {
            const int size = int(bytes.size());
            const int at = Below(size);
            switch (Below(7)) {
            case 0: // one bit
                if (size > 0)
                    bytes[at] = char(uint8_t(bytes[at]) ^ (1u << Below(8)));
                break;
            case 1: // one byte, often one of the values that mean something to a parser
                if (size > 0)
                    bytes[at] = char(Below(4) == 0 ? kTelling[Below(int(sizeof kTelling))] : Byte());
                break;
            case 2: { // bytes inserted
                QByteArray inserted(1 + Below(8), '\0');
                for (char& c : inserted)
                    c = char(Byte());
                bytes.insert(Below(size + 1), inserted);
                break;
            }
            case 3: // bytes deleted
                if (size > 0)
                    bytes.remove(at, 1 + Below(std::min(size - at, 64)));
                break;
            case 4: // cut off
                bytes.truncate(Below(size + 1));
                break;
            case 5: // a piece repeated
                if (size > 0)
                    bytes.insert(Below(size + 1), bytes.mid(at, 1 + Below(std::min(size - at, 32))));
                break;
            default: // a run of bytes overwritten
                for (int n = Below(16); n > 0 && size > 0; --n)
                    bytes[Below(size)] = char(Byte());
                break;
            }
        }
        return bytes;
    }

private:
    static constexpr uint8_t kTelling[] = {0x00, 0xFF, 0x80, 0x7F, 0xA5, 0x5A, '\r',
                                           '\n', '[',  ']',  '=',  '"',  '\\', ';'};
    std::mt19937 m_random;
};
