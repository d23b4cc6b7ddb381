// Command records: how each kind is made with its texts and retries, and its queue file. A queued
// file loads only as a sound memory write; anything else is a damaged file.

#include "communication/CommCommand.h"
#include "communication/WireHost.h"

#include "communication/CommandArchive.h"
#include "communication/Frame.h"
#include "communication/NetStates.h"

#include <QFile>
#include <QSaveFile>

CCommCommand g_lastCmdSent(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
std::recursive_mutex g_csLastCmd;
uint64_t g_nLastCmdSerial = 0;

bool g_bStartupDone = false;

namespace {
// What a queued memory write can hold: banks of the largest (512 KB) memory, each seen by the
// controller at 0x8000-0xFFFF, after a block header of bank, address and count.
constexpr int kMaxWriteBank = 15;
constexpr int kBankWindow = 0x8000;
constexpr int kWriteHeader = 5;

QString Texted(const char* format, const QString& name) {
    return QString::asprintf(format, name.toLatin1().constData());
}

// A node with queued programming data is polled more patiently, but only once start-up is done.
bool PatientRetries(uint8_t net, uint8_t address) {
    if (!g_bStartupDone)
        return false;
    uint8_t splitNet = 0, node = 0;
    SplitNodeAddress(address, splitNet, node);
    return WireHost().NodeExists(net, node) && WireHost().HasNodeCommand(net, node);
}
} // namespace

CCommCommand::CCommCommand(int kind, uint8_t net, uint8_t node, uint8_t d0, uint8_t d1, uint8_t d2,
                           uint8_t d3, uint8_t d4, uint8_t d5, uint8_t) {
    ucNodeAddress = MakeNodeAddress(net, node);
    ucDestAddress = ucNodeAddress;
    const QString name = NodeName(ucNodeAddress);
    auto fill = [&](const char* pending, const char* done, const char* failed, int timeout, int retries,
                    int reply) {
        strPending = Texted(pending, name);
        strDone = Texted(done, name);
        strFailed = failed ? Texted(failed, name) : QString();
        ucCmd = kind;
        nTimeout = timeout;
        cRetries = int8_t(retries);
        nExpectedReply = reply;
    };
    switch (kind) {
    case LOGIN_COMMAND:
        fill("Polling Master %s", "Connected to %s", "Failed to poll master %s", 3000,
             PatientRetries(net, ucNodeAddress) ? 5 : 3, RESP_ACK);
        break;
    case STATUS_COMMAND:
        fill("Polling %s", "Retrieved status from %s", nullptr, 3000,
             PatientRetries(net, ucNodeAddress) ? 5 : 1, RESP_STATUS);
        break;
    case READ_MEMORY_COMMAND:
        fill("Reading memory on %s", "Memory on %s read", "Failed to read memory on %s", 3000, 5,
             RESP_MEMORY);
        SetData({d1, d2, d3, d4, d5});
        break;
    case READ_LOG_COMMAND:
        fill("Reading event log at %s", "Event log at %s read", "Failed to read event log at %s", 45000, 5,
             RESP_LOG);
        break;
    case POLL_COMMAND:
        fill("Sending to %s", "Sent to %s", "Failed to send to %s", 3000, 5, RESP_ACK);
        SetData({d0, d1, d2, d3, d4, d5, 0, 0});
        break;
    case SET_TIME_COMMAND:
        fill("Setting network time", "Network time set", "Failed to set network time", 3000, 5, RESP_ACK);
        SetData(std::vector<uint8_t>(6, 0));
        ucDestAddress = ucNodeAddress | 0x0F;
        break;
    case ACK_COMMAND:
        fill("Sending ACK to %s", "ACK sent to %s", "Failed to send ACK to %s", 3000, 5, RESP_ACK);
        break;
    default:
        ucDestAddress = 0;
        break;
    }
}

CCommCommand::CCommCommand(int code, uint8_t nodeAddress, std::vector<uint8_t> data) {
    if (code != WRITE_MEMORY_COMMAND)
        return;
    const QString name = NodeName(nodeAddress);
    strPending = Texted("Writing to memory on %s", name);
    strDone = Texted("Memory on %s written", name);
    strFailed = Texted("Failed to write memory on %s", name);
    ucCmd = WRITE_MEMORY_COMMAND;
    nTimeout = 12000;
    cRetries = 5;
    nExpectedReply = RESP_ACK;
    ucDestAddress = nodeAddress;
    SetData(std::move(data));
}

void CCommCommand::SetData(std::vector<uint8_t> data) {
    if (data.empty())
        pData.reset();
    else
        pData = std::make_shared<std::vector<uint8_t>>(std::move(data));
}

QByteArray CCommCommand::ToArchive() const {
    CArchiveWriter out;
    out.WriteString(strPending);
    out.WriteString(strDone);
    out.WriteString(strFailed);
    out.WriteString(strPayload);
    out.WriteInt32(ucCmd);
    out.WriteInt32(nTimeout);
    out.WriteUInt8(uint8_t(cRetries));
    out.WriteInt32(nExpectedReply);
    out.WriteInt32(DataLength());
    if (DataLength() > 0)
        out.WriteBytes(QByteArray(reinterpret_cast<const char*>(Data()), DataLength()));
    // A window belongs to this run only; a stored command never has one.
    out.WriteUInt32(0);
    out.WriteUInt8(ucDestAddress);
    return out.Bytes();
}

bool CCommCommand::FromArchive(const QByteArray& bytes) {
    CArchiveReader in(bytes);
    QString pending, done, failed, payload;
    int32_t cmd = 0, timeout = 0, reply = 0, length = 0;
    uint8_t retries = 0, dest = 0;
    uint32_t window = 0;
    QByteArray data;
    in.ReadString(pending);
    in.ReadString(done);
    in.ReadString(failed);
    in.ReadString(payload);
    in.ReadInt32(cmd);
    in.ReadInt32(timeout);
    in.ReadUInt8(retries);
    in.ReadInt32(reply);
    in.ReadInt32(length);
    // No write run is longer; anything else is a damaged file, not a block to send.
    if (in.Failed() || length < 0 || length > MAX_WRITE_BLOCK)
        return false;
    in.ReadBytes(length, data);
    in.ReadUInt32(window);
    in.ReadUInt8(dest);
    if (in.Failed())
        return false;

    strPending = pending;
    strDone = done;
    strFailed = failed;
    strPayload = payload;
    ucCmd = cmd;
    nTimeout = timeout;
    cRetries = int8_t(retries);
    nExpectedReply = reply;
    SetData(std::vector<uint8_t>(data.begin(), data.end()));
    // A handle stored by an earlier run names no window of this one.
    pWnd = nullptr;
    ucDestAddress = dest;
    return true;
}

bool CCommCommand::Load(const QString& path, long netCommandId) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Nothing longer can be a valid command file: the texts are short and the block is capped.
    constexpr qint64 maxFile = 1 << 20;
    if (file.size() > maxFile)
        return false;
    const QByteArray bytes = file.readAll();
    CCommCommand loaded = *this;
    if (!loaded.FromArchive(bytes) || !IsQueuedWrite(loaded))
        return false;
    *this = loaded;
    nNetCommandID = netCommandId;
    return true;
}

bool IsQueuedWrite(const CCommCommand& command) {
    if (command.ucCmd != WRITE_MEMORY_COMMAND || command.nExpectedReply != RESP_ACK)
        return false;
    const int net = command.ucDestAddress >> 4;
    const int node = command.ucDestAddress & 0x0F;
    if (net < 1 || net > MAX_NETWORKS || node < 1 || node > MAX_NODES)
        return false;
    const int length = command.DataLength();
    if (length <= kWriteHeader)
        return false;
    const uint8_t* d = command.Data();
    const int bank = d[0];
    const int address = d[1] << 8 | d[2];
    const int count = d[3] << 8 | d[4];
    // The count is what the controller writes: it must be the block's, inside one bank.
    return bank <= kMaxWriteBank && count == length - kWriteHeader && count <= MAX_WRITE_RUN &&
           address >= kBankWindow && address + count <= 2 * kBankWindow;
}

bool CCommCommand::Save(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return false;
    const QByteArray bytes = ToArchive();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
