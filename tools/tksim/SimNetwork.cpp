// How the simulated network answers each frame: log-in, status, memory reads and writes, event
// logs, polls, time and acknowledgements, and the reply faults set on it.

#include "SimNetwork.h"

#include "SimCrc.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace sim {
// Plays a network of door controllers at the level of frames. Receive gathers the bytes, cuts out
// whole frames, checks their CRC and passes good ones through Handle to HandleForNode, which reads
// or changes one node; ApplyReplyFaults then drops, spoils or doubles the answers. Nodes keep
// state between frames: a log read leaves logSent for the acknowledgement that follows, and a
// status read lets the next memory write clear programmedLocally. m_nodes is indexed by node
// number, 1 to 8, with a null pointer where there is no node. The mutex is recursive because
// methods that hold it call others that lock it.
int ModuleSize(uint8_t sizeCode) {
    switch (sizeCode) {
    case 0x30:
        return 0x80000;
    case 0x40:
        return 0x40000;
    case 0x50:
        return 0x20000;
    case 0x60:
        return 0x10000;
    case 0x70:
        return 0x4000;
    default:
        return 0;
    }
}

// The length counts address, type, data and CRC but not the marker or itself: a frame without data
// has length 4 and is 8 bytes long.
QByteArray MakeFrame(uint8_t address, uint8_t type, const QByteArray& data) {
    const int len = int(data.size()) + 4;
    QByteArray frame;
    frame.append(char(0xA5));
    frame.append(char(0x5A));
    frame.append(char(len >> 8));
    frame.append(char(len & 0xFF));
    frame.append(char(address));
    frame.append(char(type));
    frame.append(data);
    // Marker and length, the first four bytes, are outside the CRC, as in the check in Receive.
    const uint16_t crc = SimCrc(frame.mid(4));
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    return frame;
}
} // namespace sim

namespace {
void PutCounter(QByteArray& out, uint32_t value) {
    // Two big-endian halves, the low half first.
    out.append(char((value >> 8) & 0xFF));
    // 0x00012345 goes out as 23 45 00 01.
    out.append(char(value & 0xFF));
    out.append(char((value >> 24) & 0xFF));
    out.append(char((value >> 16) & 0xFF));
}
} // namespace

CSimNode::CSimNode(uint8_t address, QByteArray memory) : m_address(address), m_memory(std::move(memory)) {}

QByteArray CSimNode::StatusRecord() const {
    QByteArray out;
    for (uint8_t state : doorState)
        out.append(char(state));
    out.append(char(obstacleFlags));
    out.append(char(lockBits));
    out.append(char(memoryFlags));
    out.append(char(spare));
    // Bit 0 repeats that of memoryFlags and 0x20 reports local programming: memoryFlags 0x03 with
    // programmedLocally set gives 0x21.
    out.append(char((memoryFlags & 0x01) | (programmedLocally ? 0x20 : 0)));
    PutCounter(out, framesReceived);
    PutCounter(out, framesRefused);
    out.append(char(accessEntry ? 1 : 0));
    return out;
}

// The set time plus what the host's clock has run since: set to 08:00:00 and asked 90 seconds
// later, it gives 08:01:30. Until it is set, the node shows the host's time.
QDateTime CSimNode::Now() const {
    const QDateTime now = QDateTime::currentDateTime();
    if (!m_timeSet.isValid())
        return now;
    return m_timeSet.addMSecs(m_setAt.msecsTo(now));
}

void CSimNode::SetTime(const QDateTime& time) {
    m_timeSet = time;
    m_setAt = QDateTime::currentDateTime();
}

void CSimNode::AddLogRecord(uint8_t type, uint8_t modifier, const std::array<uint8_t, 6>& rest) {
    const QDateTime now = Now();
    const QDate date = now.date();
    const QTime time = now.time();
    const int minute = time.hour() * 60 + time.minute();
    QByteArray record;
    record.append(char(type));
    record.append(char(date.year() - 1990));
    // Date and time are packed across three bytes: month in 4 bits, day in 5, minute of the day in
    // 11 and seconds in steps of four in 4. 17 March, 14:35:22 is minute 875 (0x36B) and gives 38
    // B6 B5.
    record.append(char(date.month() << 4 | ((date.day() >> 1) & 0x0F)));
    record.append(char((date.day() & 1) << 7 | ((minute >> 4) & 0x7F)));
    record.append(char((minute & 0x0F) << 4 | ((time.second() / 4) & 0x0F)));
    for (int i = 0; i < 4; ++i)
        record.append(char(rest[i]));
    // The modifier stands between the fourth and fifth bytes of rest, which makes the record 12
    // bytes long.
    record.append(char(modifier));
    record.append(char(rest[4]));
    record.append(char(rest[5]));
    log.push_back(record);
}

CSimNetwork::CSimNetwork(uint8_t net, const QString& password) : m_net(net) {
    const QByteArray text = password.toLatin1();
    // Kept reversed and filled with zeros to six bytes, the form the log-in data are compared
    // with: "ABCD" becomes 00 00 D C B A. Characters after the sixth are ignored.
    for (int i = 5; i >= 0; --i)
        m_password.append(i < text.size() ? text[i] : char(0));
}

bool CSimNetwork::AddNode(uint8_t node, uint8_t sizeCode) {
    const int size = sim::ModuleSize(sizeCode);
    // An unknown size code has to stop here, before the first three bytes of an empty array are
    // written.
    if (size == 0)
        return false;
    QByteArray memory(size, char(m_blankFill));
    memory[0] = char(0x20);
    memory[1] = char(0x55);
    memory[2] = char(sizeCode);
    return AddNode(node, memory);
}

bool CSimNetwork::AddNode(uint8_t node, const QByteArray& image) {
    if (node < 1 || node > 8)
        return false;
    const int size = int(image.size());
    if (size != 0x4000 && size != 0x10000 && size != 0x20000 && size != 0x40000 && size != 0x80000)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // A node already at this number is destroyed with its log and counters, so pointers from
    // earlier Node calls end here. The address holds the net in its high half: net 2, node 3 is
    // 0x23.
    m_nodes[node] = std::make_unique<CSimNode>(uint8_t(m_net << 4 | node), image);
    return true;
}

void CSimNetwork::RemoveNode(uint8_t node) {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Node 1, the master, cannot be removed; for it and for numbers out of range nothing happens.
    if (node >= 2 && node <= 8)
        m_nodes[node].reset();
}

CSimNode* CSimNetwork::Node(uint8_t node) {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return node >= 1 && node <= 8 ? m_nodes[node].get() : nullptr;
}

QList<uint8_t> CSimNetwork::NodeNumbers() const {
    QList<uint8_t> numbers;
    for (uint8_t n = 1; n <= 8; ++n) {
        if (m_nodes[n])
            numbers.append(n);
    }
    return numbers;
}

// Refusals from the network as a whole carry the address of node 1, the master.
QByteArray CSimNetwork::Nak(uint8_t reason) const {
    return sim::MakeFrame(uint8_t(m_net << 4 | 1), sim::kRespNak, QByteArray(1, char(reason)));
}

// Frames may come in pieces or several at once. Bytes that start no frame are skipped, and an
// unfinished frame waits in m_pending for the next call.
QList<SimExchange> CSimNetwork::Receive(const QByteArray& bytes) {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    QList<SimExchange> exchanges;
    m_pending.append(bytes);
    int i = 0;
    const int size = int(m_pending.size());
    while (i < size) {
        if (uint8_t(m_pending[i]) != 0xA5) {
            ++i;
            continue;
        }
        if (i + 4 > size)
            break;
        if (uint8_t(m_pending[i + 1]) != 0x5A) {
            ++i;
            continue;
        }
        const int len = uint8_t(m_pending[i + 2]) << 8 | uint8_t(m_pending[i + 3]);
        // Address, type and CRC alone make 4. After a bad length the search moves on by one byte,
        // so a real frame start within the skipped bytes is still found.
        if (len < 4 || len > 604) {
            ++i;
            continue;
        }
        if (i + len + 4 > size)
            break;
        SimExchange exchange;
        exchange.received = m_pending.mid(i, len + 4);
        // For len 9 the frame has 13 bytes: the CRC covers the 7 from the address on and stands at
        // 11 and 12.
        const uint16_t crc = SimCrc(exchange.received.mid(4, len - 2));
        exchange.crcOk = uint8_t(exchange.received[len + 2]) == (crc >> 8) &&
                         uint8_t(exchange.received[len + 3]) == (crc & 0xFF);
        if (exchange.crcOk) {
            exchange.replies = ApplyReplyFaults(exchange.received, Handle(exchange.received));
        } else {
            // With a wrong CRC the address may be wrong too, so the master counts the frame and
            // answers. The reply faults do not touch this answer.
            if (CSimNode* master = Node(1))
                ++master->framesRefused;
            exchange.replies.append(Nak(sim::kNakCrc));
        }
        exchanges.append(exchange);
        i += len + 4;
    }
    // i stands at the start of an unfinished frame or at the end, so only used and skipped bytes
    // go.
    m_pending.remove(0, i);
    return exchanges;
}

QList<QByteArray> CSimNetwork::Handle(const QByteArray& frame) {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const auto address = uint8_t(frame[4]);
    const auto type = uint8_t(frame[5]);
    // Six bytes stand before the data and two CRC bytes after them.
    const QByteArray data = frame.mid(6, frame.size() - 8);
    const uint8_t net = address >> 4;
    const uint8_t nodeNumber = address & 0x0F;

    // Node 15 means all nodes, but for the time only; other types sent to it find no node below
    // and are refused.
    if (net == m_net && nodeNumber == 0x0F && type == sim::kSetTime) {
        // The whole network takes the time; the master answers once for all.
        if (data.size() != 6 || uint8_t(data[0]) != 0x80)
            return {Nak(sim::kNakTimeout)};
        // After the 0x80 come minute, hour, day, month and year from 2000: 1E 0E 11 03 18 is 17
        // March 2024, 14:30. Seconds start at 0.
        const QDateTime time(QDate(2000 + uint8_t(data[5]), uint8_t(data[4]), uint8_t(data[3])),
                             QTime(uint8_t(data[2]), uint8_t(data[1])));
        for (auto& node : m_nodes) {
            if (node) {
                ++node->framesReceived;
                node->SetTime(time);
            }
        }
        return {sim::MakeFrame(uint8_t(m_net << 4 | 1), sim::kRespAck)};
    }
    CSimNode* node = net == m_net ? Node(nodeNumber) : nullptr;
    if (!node)
        return {Nak(sim::kNakTimeout)};
    ++node->framesReceived;
    QByteArray reply = HandleForNode(*node, type, data, address);
    if (reply.isEmpty())
        return {};
    return {reply};
}

QByteArray CSimNetwork::HandleForNode(CSimNode& node, uint8_t type, const QByteArray& data, uint8_t address) {
    const QByteArray ack = sim::MakeFrame(address, sim::kRespAck);
    const QByteArray nak = sim::MakeFrame(address, sim::kRespNak, QByteArray(1, char(sim::kNakTimeout)));
    // The data start with the bank, a two-byte address and a two-byte count. Addresses begin at
    // 0x8000 in each bank of 0x8000 bytes: bank 1, address 0x8010 is offset 0x8010. Five bytes are
    // read here, so callers test the size of data first.
    auto offsetOf = [&](int& offset, int& count) {
        const int bank = uint8_t(data[0]);
        const int at = uint8_t(data[1]) << 8 | uint8_t(data[2]);
        count = uint8_t(data[3]) << 8 | uint8_t(data[4]);
        offset = bank * 0x8000 + at - 0x8000;
        return at >= 0x8000 && offset + count <= node.Memory().size();
    };

    switch (type) {
    case sim::kLogin:
        if (data.size() != 6 || data != m_password)
            return sim::MakeFrame(address, sim::kRespNak, QByteArray(1, char(sim::kNakWrongPassword)));
        return ack;
    case sim::kStatus:
        // The reply tells the program of local programming. A write that comes before such a
        // status reply leaves programmedLocally set.
        node.localReported = node.localReported || node.programmedLocally;
        return sim::MakeFrame(address, sim::kRespStatus, node.StatusRecord());
    case sim::kReadMemory: {
        int offset = 0, count = 0;
        // count + 4 is the length field the reply would have.
        if (data.size() != 5 || !offsetOf(offset, count) || count + 4 > sim::kMaxReplyLen)
            return nak;
        // A shortened reply holds the first part of the range; its length shows how much came.
        if (node.readReplyMax > 0)
            count = std::min(count, node.readReplyMax);
        return sim::MakeFrame(address, sim::kRespMemory, node.Memory().mid(offset, count));
    }
    case sim::kWriteMemory: {
        int offset = 0, count = 0;
        // offsetOf fills count, so the exact size can only be tested after it. As the data hold
        // exactly count bytes, the write below keeps the memory's size.
        if (data.size() < 5 || !offsetOf(offset, count) || data.size() != 5 + count)
            return nak;
        node.Memory().replace(offset, count, data.mid(5));
        // Programmed from the line once the program has heard of the local programming.
        if (node.localReported)
            node.programmedLocally = node.localReported = false;
        return ack;
    }
    case sim::kReadLog: {
        // The records stay in the log until they are acknowledged, so a read repeated without an
        // acknowledgement sends them again.
        node.logSent = std::min(int(node.log.size()), m_logPerReply);
        QByteArray out(1, char(node.logSent));
        for (int i = 0; i < node.logSent; ++i)
            out.append(node.log[size_t(i)]);
        // A log longer than one reply: the last record's second context byte says more wait.
        if (node.logSent < int(node.log.size()))
            out[out.size() - 1] = char(1);
        return sim::MakeFrame(address, sim::kRespLog, out);
    }
    case sim::kAck:
        // Takes out only as many records as the last read sent, so ones added since then stay. A
        // second acknowledgement finds logSent at 0 and removes nothing.
        for (; node.logSent > 0 && !node.log.empty(); --node.logSent)
            node.log.pop_front();
        node.logSent = 0;
        return ack;
    case sim::kPoll: {
        if (data.size() != 6)
            return nak;
        const auto kind = uint8_t(data[0]);
        const auto control = uint8_t(data[1]);
        // For this kind the control byte and the door commands are ignored.
        if (kind == 2) {
            ++node.priorityAccess;
            return ack;
        }
        // The reset comes before the door commands, so a poll with both a reset and a lock open
        // leaves that door locked open. With 0x20 and 0x10 both set, the node ends up not locked
        // out.
        if (control & 0x80) {
            ++node.resets;
            node.doorState.fill(0);
            node.lockBits = 0;
        }
        if (control & 0x20)
            node.lockedOut = true;
        if (control & 0x10)
            node.lockedOut = false;
        if (control & 0x08)
            ++node.sorts;
        if (control & 0x02)
            node.obstacleFlags = 0;
        for (int channel = 0; channel < 4; ++channel) {
            // The low half of lockBits holds the open locks and the high half the closed ones:
            // channel 2, counted from 0, has 0x04 and 0x40. Each lock command clears the opposite
            // bit.
            const uint8_t openBit = uint8_t(1 << channel), closedBit = uint8_t(0x10 << channel);
            switch (uint8_t(data[2 + channel])) {
            case 1: // unlock: back to normal
                node.lockBits &= uint8_t(~(openBit | closedBit));
                node.doorState[size_t(channel)] = 0;
                break;
            case 2: // lock open
                node.lockBits = uint8_t((node.lockBits | openBit) & ~closedBit);
                node.doorState[size_t(channel)] = 193;
                break;
            case 4: // lock closed
                node.lockBits = uint8_t((node.lockBits | closedBit) & ~openBit);
                node.doorState[size_t(channel)] = 160;
                break;
            case 8: // trigger: the door opens once
                node.doorState[size_t(channel)] = 1;
                break;
            default:
                break;
            }
        }
        return ack;
    }
    case sim::kSetTime: {
        if (data.size() != 6 || uint8_t(data[0]) != 0x80)
            return nak;
        node.SetTime(QDateTime(QDate(2000 + uint8_t(data[5]), uint8_t(data[4]), uint8_t(data[3])),
                               QTime(uint8_t(data[2]), uint8_t(data[1]))));
        return ack;
    }
    default:
        // Handle turns an empty reply into none, so an unknown type meets silence and not a
        // refusal.
        return {};
    }
}

// The frame has been carried out by now and only its answers change: a write whose answer is
// dropped has still changed the memory.
QList<QByteArray> CSimNetwork::ApplyReplyFaults(const QByteArray& received, QList<QByteArray> replies) {
    SimReplyFaults& f = m_replyFaults;
    // With muteAtWrite set, the mute waits for a write to that node. The flag is cleared before
    // the replies are gone through, so the answer to that write is the first one muted.
    if (f.muteNode != 0 && f.muteAtWrite && uint8_t(received[5]) == sim::kWriteMemory &&
        uint8_t(received[4]) == uint8_t(m_net << 4 | f.muteNode))
        f.muteAtWrite = false;
    bool repeat = f.repeatAll;
    // Only writes count down: from 3, the answer to the third write from now goes out twice.
    if (f.repeatAtWrite > 0 && uint8_t(received[5]) == sim::kWriteMemory && --f.repeatAtWrite == 0)
        repeat = true;
    // The sequence restarts only when the seed changes and otherwise runs on from frame to frame.
    if (m_randomSeed != f.seed) {
        m_randomSeed = f.seed;
        m_random = f.seed;
    }
    // A small generator of our own, so that a seed gives the same faults on every machine.
    auto percent = [this] {
        m_random = m_random * 1103515245u + 12345u;
        // Gives 0 to 99, so a setting of 100 hits each reply it is tried on.
        return int((m_random >> 16) % 100);
    };
    QList<QByteArray> out;
    for (QByteArray& reply : replies) {
        const bool fromMuted = f.muteNode != 0 && !f.muteAtWrite && f.muteLeft != 0 &&
                               uint8_t(reply[4]) == uint8_t(m_net << 4 | f.muteNode);
        if (fromMuted) {
            // A positive muteLeft counts muted replies and lifts the mute at zero. A negative one
            // is not counted down, so the mute lasts until the settings change.
            if (f.muteLeft > 0 && --f.muteLeft == 0)
                f.muteNode = 0;
            continue;
        }
        if (f.dropPercent > 0 && percent() < f.dropPercent)
            continue;
        // Inverting the last byte, the low half of the CRC, fails the check while marker and
        // length stay right.
        if (f.corruptPercent > 0 && percent() < f.corruptPercent)
            reply[reply.size() - 1] = char(~uint8_t(reply[reply.size() - 1]));
        out.append(reply);
        if (repeat)
            out.append(reply);
    }
    return out;
}

bool CSimNetwork::LoadMemories(const QString& folder) {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    bool ok = true;
    for (uint8_t n = 1; n <= 8; ++n) {
        if (!m_nodes[n])
            continue;
        QFile file(QDir(folder).filePath(QString("node%1.bin").arg(n)));
        // A controller that lost its memory says so in its status, as one reset at its keypad does,
        // so that the program sends it its whole image.
        m_nodes[n]->programmedLocally = true;
        m_nodes[n]->memoryKept = false;
        // A missing file is no error: the node keeps its present contents and stays marked as
        // having lost its memory. Only a file that cannot be opened makes the result false.
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            ok = false;
            continue;
        }
        const QByteArray bytes = file.readAll();
        // A module of another size is a different controller: it starts blank.
        if (bytes.size() == m_nodes[n]->Memory().size()) {
            m_nodes[n]->Memory() = bytes;
            m_nodes[n]->programmedLocally = false;
            m_nodes[n]->memoryKept = true;
        }
    }
    return ok;
}

bool CSimNetwork::SaveMemories(const QString& folder) {
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    for (uint8_t n = 1; n <= 8; ++n) {
        if (!m_nodes[n])
            continue;
        QSaveFile file(QDir(folder).filePath(QString("node%1.bin").arg(n)));
        // QSaveFile replaces the old file only on commit, so a failed write leaves the former
        // image. ok stands last so that an earlier failure does not keep this node from being
        // saved.
        ok = file.open(QIODevice::WriteOnly) &&
             file.write(m_nodes[n]->Memory()) == m_nodes[n]->Memory().size() && file.commit() && ok;
    }
    return ok;
}
