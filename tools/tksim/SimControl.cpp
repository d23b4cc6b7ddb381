// The control commands, one line each, answered "ok ...", with the text asked for, or "error: ...".
// Their help text follows tools/tksim/README.md.

#include "SimControl.h"

#include <QFile>
#include <QRegularExpression>
#include <iterator>

namespace {
// Turns one text line into a change of the simulated controllers, a live event on the line, or a
// fault, and returns a text answer. Execute splits the line into words, takes the network's mutex
// and hands the words to the method for that command. Node state and reply faults live in the
// network, while line faults, pacing and the modem belong to the link, which may be null. The
// handlers check their words first and then apply the change, so a rejected command leaves the
// state as it was. The demonstration builds the same text lines and runs them through Execute.
const char* const kHelp =
    "commands: nodes | show N | set N local|access 0|1 | set N door A-D STATE | "
    "set N obstacle|memory|spare BYTE | set N reads COUNT | log N add TYPE MOD [ID0 ID1 ID2 ID3 CTX CTX2] | "
    "log N fill COUNT | log N clear | event N door A-D STATE [HOLDER] | "
    "event N denied|unknown transmitter|card BYTE3 ID | event N denied|unknown code DIGITS | "
    "event priority FLAG | fault drop|corrupt [COUNT] | fault late MS [COUNT] | "
    "fault split|silent|deaf on|off | fault lose [COUNT] | fault mute N [COUNT|off] [write] | "
    "fault rate drop|corrupt PERCENT [SEED] | fault repeat on|off|after N | fault silent for MS | "
    "fault silent after N [MS] | "
    "fault hangup [after N] | fault clear | baud RATE|off | dump N FILE | "
    "transcript on|off | modem show | modem dial connect|busy|no-carrier|no-answer|no-dialtone|"
    "error|silent | modem guard MS | modem drop | quit";

// Base 0 lets the text choose its notation: "16" and "0x10" both give 16, and a leading zero means
// octal, so "010" gives 8. The value is overwritten even when the result is false, so callers must
// not use it then.
bool Number(const QString& text, int low, int high, int& value) {
    bool ok = false;
    value = text.toInt(&ok, 0);
    return ok && value >= low && value <= high;
}

// Gives 0 to 3 for one letter A to D in either case, so "c" gives 2. Anything else gives -1, which
// callers must test before they use the result as an index.
int Channel(const QString& text) {
    const QString upper = text.toUpper();
    if (upper.size() != 1 || upper[0] < 'A' || upper[0] > 'D')
        return -1;
    return upper[0].unicode() - 'A';
}

// Leaves value alone when the word is none of the four. Fault and ReplyFault rely on the false
// result to tell a switch from other words.
bool OnOff(const QString& text, bool& value) {
    if (text == "on" || text == "1")
        value = true;
    else if (text == "off" || text == "0")
        value = false;
    else
        return false;
    return true;
}

QString Ok(const QString& text = {}) {
    return text.isEmpty() ? "ok" : "ok " + text;
}
QString Error(const QString& text) {
    return "error: " + text;
}
} // namespace

// Returns null with error filled in when the text is no number from 1 to 8 or the network has no
// such node. Callers return that error as their answer. The range check comes before the cast, so
// 257 is refused instead of wrapping round to node 1.
CSimNode* CSimControl::NodeArg(const QString& text, QString& error) {
    int number = 0;
    CSimNode* node = Number(text, 1, 8, number) ? m_network.Node(uint8_t(number)) : nullptr;
    if (!node)
        error = Error("no node " + text);
    return node;
}

// A blank line gets an empty answer. Only the command word is lower-cased here; each handler
// decides for its own words, so some of them must be typed in lower case.
QString CSimControl::Execute(const QString& line) {
    const QStringList args = line.trimmed().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    if (args.isEmpty())
        return {};
    const QString command = args[0].toLower();
    // A unique_lock and not a lock_guard, because the event branch gives the lock up before it
    // sends.
    std::unique_lock<std::recursive_mutex> guard(m_network.Mutex());
    QString error;
    if (command == "help")
        return kHelp;
    if (command == "quit" || command == "exit") {
        // Quitting just sets a flag; the owner of this object has to ask QuitRequested after the
        // call.
        m_quit = true;
        return Ok();
    }
    if (command == "nodes") {
        QStringList lines;
        for (uint8_t n : m_network.NodeNumbers()) {
            CSimNode* node = m_network.Node(n);
            // The cast to uint8_t matters where char is signed: without it a byte of 0x80 or more
            // would be sign-extended and printed with eight hex digits.
            lines << QString::asprintf("node %d address 0x%02X size %d code 0x%02X log %d%s", n,
                                       node->Address(), int(node->Memory().size()),
                                       uint8_t(node->Memory()[2]), int(node->log.size()),
                                       node->lockedOut ? " locked-out" : "");
        }
        return lines.join('\n');
    }
    if (command == "show" && args.size() == 2) {
        CSimNode* node = NodeArg(args[1], error);
        // The low four bits of an address are the node number, with the net above them, so address
        // 0x13 is node 3.
        return node ? Show(uint8_t(node->Address() & 0x0F)) : error;
    }
    if (command == "set")
        return Set(args);
    if (command == "log")
        return Log(args);
    if (command == "event") {
        // The frame is built while the lock is held, because it reads the node and the net number.
        // An empty frame means that error holds the answer.
        const QByteArray frame = EventFrame(args, error);
        if (frame.isEmpty())
            return error;
        guard.unlock(); // a paced send must not hold up the line
        // Without a link nothing is sent, but the answer still shows the frame in hex.
        if (m_link)
            m_link->Send(frame);
        return Ok(QString::fromLatin1(frame.toHex(' ')));
    }
    // These three faults are kept in the network and work without a link, so they go to ReplyFault
    // before the general handler sees them. The words are compared as typed: "MUTE" goes on to
    // Fault, which does not know it.
    if (command == "fault" && args.size() >= 2 &&
        (args[1] == "mute" || args[1] == "rate" || args[1] == "repeat"))
        return ReplyFault(args);
    if (command == "fault")
        return Fault(args);
    if (command == "baud" && args.size() == 2) {
        int baud = 0;
        // The word "off" skips the number check and leaves baud at 0, which WireTimeUs takes as no
        // pacing.
        if (args[1] != "off" && !Number(args[1], 50, 4000000, baud))
            return Error("bad baud rate " + args[1]);
        if (m_link)
            m_link->WithFaults([&](SimFaults& f) { f.baud = baud; });
        // A byte counts as ten bits on the wire, so 9600 baud is reported as 960 bytes per second.
        return Ok(baud ? QString("%1 bytes per second").arg(baud / 10) : "no pacing");
    }
    if (command == "dump")
        return Dump(args);
    if (command == "modem")
        return Modem(args);
    if (command == "transcript" && args.size() == 2) {
        bool on = false;
        if (!OnOff(args[1], on))
            return Error("transcript on|off");
        // An empty function turns the transcript off, so "on" has an effect only once
        // SetTranscriptSink has been given a sink.
        if (m_link)
            m_link->SetTranscript(on ? m_transcriptSink : nullptr);
        return Ok();
    }
    return Error("unknown command: " + line.trimmed() + " (try help)");
}

// The number must name an existing node, since the pointer is not tested here; Execute makes sure
// of that with NodeArg.
QString CSimControl::Show(uint8_t number) {
    CSimNode* node = m_network.Node(number);
    return QString::asprintf("node %d doors %d %d %d %d obstacle 0x%02X locks 0x%02X memory 0x%02X local %d "
                             "access %d locked-out %d frames %u refused %u resets %d sorts %d priority %d "
                             "log %d time %s",
                             number, node->doorState[0], node->doorState[1], node->doorState[2],
                             node->doorState[3], node->obstacleFlags, node->lockBits, node->memoryFlags,
                             node->programmedLocally, node->accessEntry, node->lockedOut,
                             node->framesReceived, node->framesRefused, node->resets, node->sorts,
                             node->priorityAccess, int(node->log.size()),
                             node->Now().toString("yyyy-MM-dd HH:mm:ss").toLatin1().constData());
}

// Writes straight into the node's fields and sends nothing on the line. The fields with their own
// syntax or range come first, and the remaining ones share a single byte check.
QString CSimControl::Set(const QStringList& args) {
    QString error;
    if (args.size() < 4)
        return Error("set N FIELD VALUE");
    CSimNode* node = NodeArg(args[1], error);
    if (!node)
        return error;
    const QString field = args[2].toLower();
    int value = 0;
    if (field == "local" || field == "access") {
        bool on = false;
        if (!OnOff(args[3], on))
            return Error(field + " 0|1");
        (field == "local" ? node->programmedLocally : node->accessEntry) = on;
        // Both "local 1" and "local 0" clear localReported, so the mark does not outlive the
        // change. Changing access leaves it alone.
        if (field == "local")
            node->localReported = false;
        return Ok();
    }
    if (field == "door" && args.size() == 5) {
        const int channel = Channel(args[3]);
        if (channel < 0 || !Number(args[4], 0, 255, value))
            return Error("set N door A-D STATE");
        node->doorState[size_t(channel)] = uint8_t(value);
        return Ok();
    }
    // Handled before the shared byte check, because a count may go up to 65535 and would be
    // refused there.
    if (field == "reads") {
        if (!Number(args[3], 0, 65535, value))
            return Error("set N reads COUNT");
        node->readReplyMax = value;
        return Ok();
    }
    // The byte is checked before the field name, so an unknown field with a bad value is answered
    // as a bad byte.
    if (!Number(args[3], 0, 255, value))
        return Error("bad byte " + args[3]);
    if (field == "obstacle")
        node->obstacleFlags = uint8_t(value);
    else if (field == "memory")
        node->memoryFlags = uint8_t(value);
    else if (field == "spare")
        node->spare = uint8_t(value);
    else
        return Error("unknown field " + field);
    return Ok();
}

QString CSimControl::Log(const QStringList& args) {
    QString error;
    if (args.size() < 3)
        return Error("log N add|fill|clear ...");
    CSimNode* node = NodeArg(args[1], error);
    if (!node)
        return error;
    const QString what = args[2].toLower();
    if (what == "clear") {
        node->log.clear();
        // Goes back to 0 together with the log, as an old count would refer to records that are
        // gone.
        node->logSent = 0;
        return Ok();
    }
    if (what == "fill" && args.size() == 4) {
        int count = 0;
        if (!Number(args[3], 1, 100000, count))
            return Error("bad count " + args[3]);
        // Exit-button open requests on each door in turn: the modifier names the door alone (bit 7
        // would make them telephone-system openings).
        for (int i = 0; i < count; ++i)
            node->AddLogRecord(7, uint8_t(i % 4), {});
        // Reports the size of the whole log, not the number just added: filling 10 into a log of 5
        // answers with the size after both, if none were discarded.
        return Ok(QString("%1 records").arg(node->log.size()));
    }
    // Five words give a type and a modifier alone, eleven also give the six further bytes; nothing
    // in between is accepted.
    if (what == "add" && (args.size() == 5 || args.size() == 11)) {
        int type = 0, modifier = 0;
        // Starts as zeros, which is what the record gets when the six bytes are left out.
        std::array<uint8_t, 6> rest{};
        if (!Number(args[3], 0, 255, type) || !Number(args[4], 0, 255, modifier))
            return Error("bad type or modifier");
        // With five words the loop does not run; with eleven it reads words 5 to 10. A bad byte
        // returns before AddLogRecord, so no partial record is stored.
        for (int i = 0; i < 6 && 5 + i < args.size(); ++i) {
            int byte = 0;
            if (!Number(args[5 + i], 0, 255, byte))
                return Error("bad byte " + args[5 + i]);
            rest[size_t(i)] = uint8_t(byte);
        }
        node->AddLogRecord(uint8_t(type), uint8_t(modifier), rest);
        return Ok(QString::fromLatin1(node->log.back().toHex(' ')));
    }
    return Error("log N add TYPE MOD [ID0 ID1 ID2 ID3 CTX CTX2] | log N fill COUNT | log N clear");
}

// Builds the frame without sending it. Each failure returns an empty array with error set, so
// callers need to test only for emptiness.
QByteArray CSimControl::EventFrame(const QStringList& args, QString& error) {
    // The shift binds tighter than the bitwise or: net 3 gives 0x31, the address of node 1 on that
    // net.
    const uint8_t master = uint8_t(m_network.Net() << 4 | 1);
    // A priority event names no node and has only three words, so it must be handled before the
    // check for four. Its frame goes out under the address of node 1.
    if (args.size() == 3 && args[1].toLower() == "priority") {
        int flag = 0;
        if (!Number(args[2], 0, 255, flag)) {
            error = Error("event priority FLAG");
            return {};
        }
        return sim::MakeFrame(master, sim::kRespEvent, QByteArray::fromHex("11") + char(flag));
    }
    if (args.size() < 4) {
        error = Error("event N KIND ...");
        return {};
    }
    CSimNode* node = NodeArg(args[1], error);
    if (!node)
        return {};
    const QString kind = args[2].toLower();
    QByteArray data;
    int value = 0, id = 0;
    if (kind == "door" && (args.size() == 5 || args.size() == 6)) {
        const int channel = Channel(args[3]);
        int holder = 0;
        if (channel < 0 || !Number(args[4], 0, 255, value) ||
            (args.size() == 6 && !Number(args[5], 0, 0xFFFF, holder))) {
            error = Error("event N door A-D STATE [HOLDER]");
            return {};
        }
        // The data is the kind, the channel, the state and the holder with its high byte first.
        // "event 2 door B 3 300" gives 10 01 03 01 2C, and without a holder the last two bytes are
        // 0.
        data = QByteArray::fromHex("10");
        data += char(channel);
        data += char(value);
        data += char(holder >> 8);
        data += char(holder & 0xFF);
    } else if ((kind == "denied" || kind == "unknown") && args.size() >= 5) {
        // The medium is added to this base: 0 for a transmitter, 1 for a card, 2 for a code.
        // "denied card 1 4242" therefore gives 21 01 10 92.
        const uint8_t base = kind == "denied" ? 0x20 : 0x30;
        const QString medium = args[3].toLower();
        // The numbers are part of the condition, so one out of range ends in the usage error below
        // instead of a half-built frame.
        if ((medium == "transmitter" || medium == "card") && args.size() == 6 &&
            Number(args[4], 0, 255, value) && Number(args[5], 0, 0xFFFF, id)) {
            data += char(base + (medium == "card" ? 1 : 0));
            data += char(value);
            data += char(id >> 8);
            data += char(id & 0xFF);
        } else if (medium == "code" && args.size() == 5 &&
                   QRegularExpression("^[0-9]{1,8}$").match(args[4]).hasMatch()) {
            // Digits fill bytes 6, 5, 4, 3, low nibble first; unused places hold 0xF.
            uint8_t places[4] = {0xFF, 0xFF, 0xFF, 0xFF}; // bytes 6, 5, 4, 3
            // The pattern admits at most eight digits, which keeps i / 2 within the four places.
            for (qsizetype i = 0; i < args[4].size(); ++i) {
                const uint8_t digit = uint8_t(args[4][i].unicode() - '0');
                uint8_t& byte = places[i / 2];
                // Each digit replaces one nibble and keeps the other. Code 1234 turns the first
                // place into 0xF1 and then 0x21, the second into 0xF3 and then 0x43, so the data
                // ends in FF FF 43 21.
                byte = i % 2 == 0 ? uint8_t((byte & 0xF0) | digit) : uint8_t((byte & 0x0F) | digit << 4);
            }
            data += char(base + 2);
            data += char(places[3]);
            data += char(places[2]);
            data += char(places[1]);
            data += char(places[0]);
        } else {
            error = Error("event N " + kind + " transmitter|card BYTE3 ID | code DIGITS");
            return {};
        }
    } else {
        error = Error("unknown event " + kind);
        return {};
    }
    return sim::MakeFrame(node->Address(), sim::kRespEvent, data);
}

// Parses into local variables first and changes the faults in one step at the end, so the line
// thread sees either the old settings or the new ones.
QString CSimControl::Fault(const QStringList& args) {
    if (args.size() < 2)
        return Error("fault KIND ...");
    const QString kind = args[1].toLower();
    // "silent" has two forms: with on, off, 1 or 0 it is a plain switch handled below, and with
    // any other word it is a timed or counted silence for LineFault.
    if (kind == "hangup" || (kind == "silent" && args.size() >= 3 && args[2] != "on" && args[2] != "off" &&
                             args[2] != "1" && args[2] != "0"))
        return LineFault(args);
    // A count left out means one, so "fault drop" loses just the next frame. A count of 0 is
    // accepted and cancels what was still to come.
    int count = 1, ms = 0;
    bool on = false;
    SimFaults change;
    if ((kind == "drop" || kind == "corrupt" || kind == "lose") && args.size() <= 3) {
        if (args.size() == 3 && !Number(args[2], 0, 1000000, count))
            return Error("bad count");
    } else if (kind == "late" && (args.size() == 3 || args.size() == 4)) {
        if (!Number(args[2], 0, 600000, ms) || (args.size() == 4 && !Number(args[3], 0, 1000000, count)))
            return Error("fault late MS [COUNT]");
    } else if ((kind == "split" || kind == "silent" || kind == "deaf") && args.size() == 3) {
        if (!OnOff(args[2], on))
            return Error("fault " + kind + " on|off");
    } else if (kind != "clear" || args.size() != 2) {
        return Error("unknown fault " + kind);
    }
    // Reply faults sit in the network, so clearing them succeeds even without a link. With one,
    // the line's faults are reset below as well.
    if (kind == "clear") {
        m_network.ReplyFaults() = SimReplyFaults();
        if (!m_link)
            return Ok();
    }
    if (!m_link)
        return Error("no line");
    m_link->WithFaults([&](SimFaults& f) {
        if (kind == "drop")
            f.drop = count;
        else if (kind == "corrupt")
            f.corrupt = count;
        else if (kind == "lose")
            f.lose = count;
        else if (kind == "late") {
            f.lateMs = ms;
            f.late = count;
        } else if (kind == "split")
            f.split = on;
        else if (kind == "silent")
            f.silent = on;
        else if (kind == "deaf")
            f.deaf = on;
        else {
            // Pacing is kept in the same struct but is set by the baud command, so it is carried
            // over when the faults are replaced.
            const int baud = f.baud;
            f = SimFaults();
            f.baud = baud;
        }
    });
    return Ok();
}

// "fault mute N [COUNT|off] [write]", "fault rate drop|corrupt PERCENT [SEED]" and
// "fault repeat on|off|after N".
QString CSimControl::ReplyFault(const QStringList& args) {
    SimReplyFaults& f = m_network.ReplyFaults();
    int value = 0;
    if (args[1] == "repeat") {
        bool on = false;
        // OnOff fails on "after", which lets that form reach the check below. Switching off also
        // cancels a repeat set for a later write, while switching on leaves it in place.
        if (args.size() == 3 && OnOff(args[2], on)) {
            f.repeatAll = on;
            if (!on)
                f.repeatAtWrite = 0;
            return Ok();
        }
        if (args.size() != 4 || args[2] != "after" || !Number(args[3], 1, 1000000, value))
            return Error("fault repeat on|off|after N");
        f.repeatAtWrite = value;
        return Ok();
    }
    if (args[1] == "mute") {
        QStringList rest = args.mid(2);
        // The optional last word is taken off first, so what remains is N and perhaps COUNT.
        // "fault mute 3 2 write" leaves "3 2" and gives node 3, count 2, at a write.
        const bool atWrite = !rest.isEmpty() && rest.last() == "write";
        if (atWrite)
            rest.removeLast();
        if (rest.isEmpty() || rest.size() > 2 || !Number(rest[0], 1, 8, value) ||
            !m_network.Node(uint8_t(value)))
            return Error("fault mute N [COUNT|off] [write] ");
        // Stands for no COUNT given. Neither "off", which is 0, nor an accepted count, which is at
        // least 1, can produce it.
        int count = -1;
        if (rest.size() == 2 && rest[1] == "off")
            count = 0;
        else if (rest.size() == 2 && !Number(rest[1], 1, 1000000, count))
            return Error("bad count " + rest[1]);
        // Node numbers start at 1, so 0 means that no node is muted. There is one mute setting for
        // the whole network: "fault mute 5 off" also ends a mute of node 3.
        f.muteNode = count == 0 ? 0 : value;
        f.muteLeft = count;
        f.muteAtWrite = count != 0 && atWrite;
        return Ok();
    }
    int seed = 1;
    if ((args.size() != 4 && args.size() != 5) || (args[2] != "drop" && args[2] != "corrupt") ||
        !Number(args[3], 0, 100, value) || (args.size() == 5 && !Number(args[4], 1, 0x7FFFFFFF, seed)))
        return Error("fault rate drop|corrupt PERCENT [SEED]");
    (args[2] == "drop" ? f.dropPercent : f.corruptPercent) = value;
    // The seed is stored with every rate command and is 1 when left out. The two percentages are
    // set separately, but they share this seed.
    f.seed = uint32_t(seed);
    return Ok();
}

// Takes the faults that depend on time or on a number of writes. The words are checked before the
// link, so a wrong command gets its usage text even when there is no line.
QString CSimControl::LineFault(const QStringList& args) {
    int count = 0, ms = 0;
    const QString kind = args[1].toLower();
    const QString when = args.size() >= 3 ? args[2].toLower() : QString();
    if (kind == "hangup") {
        // The count is parsed only in the four-word form and otherwise stays 0, which below means
        // hanging up at once.
        if (args.size() != 2 && !(args.size() == 4 && when == "after" && Number(args[3], 1, 1000000, count)))
            return Error("fault hangup [after N]");
    } else if (when == "for") {
        if (args.size() != 4 || !Number(args[3], 1, 86400000, ms))
            return Error("fault silent for MS");
    } else if (when == "after") {
        if ((args.size() != 4 && args.size() != 5) || !Number(args[3], 1, 1000000, count) ||
            (args.size() == 5 && !Number(args[4], 1, 86400000, ms)))
            return Error("fault silent after N [MS]");
    } else {
        return Error("fault silent on|off|for MS|after N [MS]");
    }
    // Unlike the reply faults, these act on the link itself and are impossible without one.
    if (!m_link)
        return Error("no line");
    if (kind == "hangup") {
        if (count > 0)
            m_link->HangUpAfterWrites(count, m_transcriptSink);
        else
            m_link->HangUp(m_transcriptSink);
        return Ok();
    }
    m_link->WithFaults([&](SimFaults& f) {
        if (when == "for") {
            // "for" begins the silence now. "after" merely arms a counter that CountWrite runs
            // down, and an ms of 0 then means silence until it is switched off.
            f.silentUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        } else {
            f.silentAfterWrites = count;
            f.silentForMs = ms;
        }
    });
    return Ok();
}

QString CSimControl::Dump(const QStringList& args) {
    QString error;
    if (args.size() != 3)
        return Error("dump N FILE");
    CSimNode* node = NodeArg(args[1], error);
    if (!node)
        return error;
    QFile file(args[2]);
    // An existing file is emptied first. Comparing the length catches both an error, where write
    // gives -1, and a short write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(node->Memory()) != node->Memory().size())
        return Error("cannot write " + args[2]);
    return Ok(QString("%1 bytes").arg(node->Memory().size()));
}

QString CSimControl::Modem(const QStringList& args) {
    // The modem is there only when the link exists and has one enabled, so both cases share the
    // same error.
    CSimModem* modem = m_link ? m_link->Modem() : nullptr;
    if (!modem)
        return Error("no modem (start with --modem)");
    if (args.size() == 2 && args[1] == "show")
        return modem->Describe();
    if (args.size() == 3 && args[1] == "dial") {
        // Has no value until ParseOutcome succeeds, so it must not be read on the error path.
        CSimModem::Outcome outcome;
        if (!CSimModem::ParseOutcome(args[2], outcome))
            return Error("modem dial connect|busy|no-carrier|no-answer|no-dialtone|error|silent");
        modem->SetOutcome(outcome);
        return Ok();
    }
    int ms = 0;
    if (args.size() == 3 && args[1] == "guard") {
        if (!Number(args[2], 1, 10000, ms))
            return Error("modem guard 1-10000");
        modem->SetGuardMs(ms);
        return Ok();
    }
    if (args.size() == 2 && args[1] == "drop") {
        // Goes through the link and not the modem, because ending a call may mean replacing the
        // terminal, which the line thread does.
        m_link->DropLine(m_transcriptSink);
        return Ok();
    }
    return Error("modem show|dial OUTCOME|guard MS|drop");
}

namespace {
// The demonstration's doors: what happens at them, in turn, as control lines. Each step is a live
// event, and, where a controller logs it, the record in its event log.
struct SDemoStep {
    int node;
    // The words that follow "event N" in the control line.
    const char* event;
    const char* log; // "TYPE MOD [ID0 ID1 ID2 ID3 CTX CTX2]", or none
};
// Order matters, since a step index selects an entry. The logged bytes are decimal here: 16 146 is
// 16 * 256 + 146 = 4242, the same card as in the event beside it.
const SDemoStep kDemoSteps[] = {
    {1, "door A 1", "7 0x00"},                          // an open request at door A: the door opens
    {1, "door A 0", nullptr},                           // and closes again
    {2, "denied card 1 4242", "4 0x65 16 146 0 0 0 0"}, // card 4242 refused at door B
    {2, "door B 1", "7 0x01"},
    {2, "door B 0", nullptr},
};
} // namespace

int CSimControl::DemoStepCount() {
    return int(std::size(kDemoSteps));
}

// Steps wrap round, so with five entries step 7 is entry 2, the refused card. The step must not be
// negative, as the remainder is used as an index. A node that is not in the network gives no
// lines.
QStringList CSimControl::DemoLines(int step, bool withEvent) const {
    QStringList lines;
    const SDemoStep& s = kDemoSteps[size_t(step % DemoStepCount())];
    if (!m_network.Node(uint8_t(s.node)))
        return lines;
    // The event comes before its record. DemoSeed leaves events out, so seeding sends nothing on
    // the line.
    if (withEvent)
        lines << QString("event %1 %2").arg(s.node).arg(QLatin1String(s.event));
    if (s.log)
        lines << QString("log %1 add %2").arg(s.node).arg(QLatin1String(s.log));
    return lines;
}

// Steps without a record add nothing: with both nodes present and neither kept, the five steps
// give three answers.
QStringList CSimControl::DemoSeed() {
    QStringList answers;
    for (int step = 0; step < DemoStepCount(); ++step) {
        // A node that kept its memory from an earlier run was seeded then: the program has read
        // those records already and must not get them again.
        const CSimNode* node = m_network.Node(uint8_t(kDemoSteps[size_t(step)].node));
        if (node && node->memoryKept)
            continue;
        for (const QString& line : DemoLines(step, false))
            answers << Execute(line);
    }
    return answers;
}

// Gives up to two answers, one for the event and one for its record, and none when the step's node
// is absent.
QStringList CSimControl::DemoStep(int step) {
    QStringList answers;
    for (const QString& line : DemoLines(step, true))
        answers << Execute(line);
    return answers;
}
