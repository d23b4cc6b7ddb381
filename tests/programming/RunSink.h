// A write-run sink that records the runs queued, and applies their payloads to a copy of memory.
#pragma once

#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "memory_image/WriteRuns.h"

#include <QByteArray>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Records what the run generators store; can be told to refuse the n-th store.
class RecordingSink : public IWriteRunSink {
public:
    bool StoreRun(uint8_t nodeAddress, std::vector<uint8_t> payload) override {
        ++attempts;
        if (attempts == failAt)
            return false;
        commands.emplace_back(WRITE_MEMORY_COMMAND, nodeAddress, std::move(payload));
        return true;
    }

    std::vector<uint8_t> Payload(size_t index) const {
        const CCommCommand& c = commands.at(index);
        return std::vector<uint8_t>(c.Data(), c.Data() + c.DataLength());
    }

    std::vector<CCommCommand> commands;
    int attempts = 0;
    int failAt = 0;
};

// Writes every payload into a buffer standing for the controller's memory, bank by bank.
inline void ApplyPayload(QByteArray& memory, const uint8_t* payload, int length) {
    const int bank = payload[0];
    const int address = payload[1] << 8 | payload[2];
    const int count = payload[3] << 8 | payload[4];
    ASSERT_EQ(length, count + 5);
    ASSERT_GE(address, 0x8000);
    ASSERT_LE(address + count - 1, 0xFFFF);
    const qint64 offset = qint64(bank) * 0x8000 + (address - 0x8000);
    ASSERT_LE(offset + count, memory.size());
    memcpy(memory.data() + offset, payload + 5, size_t(count));
}
