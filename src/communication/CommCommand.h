// One command for a controller node: the unit of work the engine sends and the queue on disk
// holds, with its texts, time-out, retries and expected reply.

#pragma once

#include "memory_image/WriteRuns.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The window a command reports to. A guarded pointer: a dialog that ended before its command's
// reply arrived reads as no window.
using CommWindow = QPointer<QObject>;

// One command for one controller node, or for every node of a network.
class CCommCommand {
public:
    // By kind (LOGIN_COMMAND .. SET_TIME_COMMAND, ACK_COMMAND); any other kind gives an empty record.
    CCommCommand(int kind, uint8_t net, uint8_t node, uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3,
                 uint8_t d4, uint8_t d5, uint8_t unused);
    // A memory write: code must be WRITE_MEMORY_COMMAND, the block is bank, address (2), count (2)
    // and the bytes. Any other code gives an empty record.
    CCommCommand(int code, uint8_t nodeAddress, std::vector<uint8_t> data);

    // Reads a queued command file; false leaves the record unchanged. Only a memory write whose every
    // fixed field is sound loads (IsQueuedWrite): anything else is a damaged file.
    bool Load(const QString& path, long netCommandId);
    // Writes the queued command file in the same layout, replacing it whole or not at all.
    bool Save(const QString& path) const;

    QByteArray ToArchive() const;
    bool FromArchive(const QByteArray& bytes);

    // The data block. Copies share it, as the engine hands a list entry's block to the command in
    // flight; releasing drops this record's hold only.
    const uint8_t* Data() const { return pData ? pData->data() : nullptr; }
    uint8_t* Data() { return pData ? pData->data() : nullptr; }
    int DataLength() const { return pData ? int(pData->size()) : 0; }
    void SetData(std::vector<uint8_t> data);
    void ReleaseData() { pData.reset(); }
    bool SharesDataWith(const CCommCommand& other) const { return pData && pData == other.pData; }

    long nNetCommandID = 0;
    QString strPending;
    QString strDone;
    QString strFailed;
    QString strPayload;
    uint8_t ucNodeAddress = 0;
    int ucCmd = 0;
    int nTimeout = 0;
    int8_t cRetries = 0;
    int nExpectedReply = 0;
    uint8_t ucDestAddress = 0;
    std::shared_ptr<std::vector<uint8_t>> pData;
    CommWindow pWnd;
    CCommCommand* pNext = nullptr;
};

// The command in flight and the lock every write of it takes. Recursive, as the critical section
// it stands for may be entered again by the thread that holds it.
extern CCommCommand g_lastCmdSent;
extern std::recursive_mutex g_csLastCmd;
// Counts each command put in flight and each one ended, under g_csLastCmd: a send asked for one
// command is not carried out for whatever the slot holds once that command has ended.
extern uint64_t g_nLastCmdSerial;

// Start-up is done once the
// communication link objects exist.
extern bool g_bStartupDone;

// A write run carries at most 500 bytes behind its five header bytes.
constexpr int MAX_WRITE_BLOCK = MAX_WRITE_RUN + 5;

// A memory write the queue may hold: code and reply, destination network and node 1-8, a block of
// bank, address, count and count bytes (1-500) inside one bank.
bool IsQueuedWrite(const CCommCommand& command);
