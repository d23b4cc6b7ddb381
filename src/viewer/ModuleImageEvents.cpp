// The event-log table line of each event record in a memory image: when, at which door, what
// happened. A record may hold any bytes, so none may index past a text table or break the line.

#include "ModuleImage.h"

#include <cstdio>

namespace {
// Turns one 12-byte event record into a table line of three fields, each closed by "|".
// FormatEvent switches on the type byte to choose the event text and, for events at a door, a
// prefix and a channel; the code after the switch adds the time and joins the parts. Records
// without a line return before that point, so out gains a whole line or nothing. Channel and
// directory names come from the image, so Read must have run.
QByteArray Format(const char* format, auto... values) {
    // Longer results are cut at 63 characters, so names and code digits are joined on outside this
    // function.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

QByteArray Digit(int nibble) {
    // Values 10 to 15 come out as ':' to '?', none of which breaks a table line.
    return QByteArray(1, char('0' + nibble));
}

// An access record stores the entered code last digit first; c says how many digits.
QByteArray AccessCodeDigits(const CEventRecord& r) {
    int nibbles[8];
    for (int i = 0; i < 4; ++i) {
        nibbles[2 * i] = r[5 + i] >> 4;
        nibbles[2 * i + 1] = r[5 + i] & 0x0F;
    }
    // The count can be as high as 15 but only 8 digits are stored. With r[5] = 0x43, r[6] = 0x21
    // and a count of 4, the digits 4, 3, 2, 1 are read backwards to give "1234".
    const int count = std::min(r[10] & 0x0F, 8);
    QByteArray code;
    for (int k = count - 1; k >= 0; --k)
        code += Digit(nibbles[k]);
    return code;
}

// A denied or unknown code: unused nibbles hold 15, except the first stored one, which is always shown.
QByteArray DeniedCodeDigits(const CEventRecord& r) {
    // Listed from the last stored digit to the second. With r[5] = 0x43, r[6] = 0x21 and 0xFF in
    // the next two bytes, the loop gives "123" and the return adds the 4.
    const int nibbles[7] = {r[8] & 0x0F, r[8] >> 4, r[7] & 0x0F, r[7] >> 4,
                            r[6] & 0x0F, r[6] >> 4, r[5] & 0x0F};
    QByteArray code;
    for (int nibble : nibbles) {
        if (nibble != 15)
            code += Digit(nibble);
    }
    return code + Digit(r[5] >> 4);
}

QByteArray LockCause(int m) {
    // This bit must be tested first, as it turns the high half into a transmitter number: 0x68 is
    // "Transmitter 6", while 0x60 is "Priority Access".
    if (m & 0x08)
        return "Transmitter " + QByteArray::number(m >> 4);
    switch (m >> 4) {
    case 0:
        return "Activated at panel";
    case 6:
        return "Priority Access";
    case 7:
        return "Activated by PC";
    default:
        return "Manual";
    }
}

// The channel can be a whole byte in time zone events: 59 would give '|' and 191 wraps round to
// zero.
QByteArray ChannelLetter(int channel) {
    // The letter is a single byte; one that would break the table line shows as a blank.
    const char letter = char('A' + channel);
    return QByteArray(1, letter == 0 || letter == '|' || letter == '\r' || letter == '\n' ? ' ' : letter);
}
} // namespace

void CModuleImage::FormatEvent(const CEventRecord& r, QByteArray& out) const {
    const int type = r[0];
    const int m = r[9];
    const int c = r[10];
    const unsigned n = (unsigned(r[5]) << 8) | r[6];
    // As wide as "Open   " and "Close  ", so the channel text lines up in every row.
    const char* const kBlanks = "       ";
    const char* prefix = nullptr; // no door text while null
    int channel = 0;
    QByteArray event;

    switch (type) {
    case 1:
        event = "System Error";
        break;
    case 2: {
        static const char* const kSuffix[] = {
            " #1", " #2", " #1 Trouble",          " #2 Trouble",         " #1 Low Battery", " #2 Low Battery",
            "",    "",    " #1 Status Exception", " #2 Status Exception"};
        event = "Obstacle Transmitter";
        // The table has ten texts; a higher value leaves the event without a suffix.
        if (m < 10)
            event += kSuffix[m];
        break;
    }
    case 3: {
        static const char* const kTexts[] = {"System Power Up", "Console Enter Programming Mode",
                                             "Console Exit Programming Mode", "Programming Mode Timed Out",
                                             "Remote Access Programming Mode"};
        if (m > 4)
            return;
        event = kTexts[m];
        break;
    }
    case 4:
        // The high half says what was used, bit 2 marks a refusal and the two lowest bits give the
        // door: 0x46 is an entry code refused at channel 2, shown as C.
        switch (m >> 4) {
        case 0:
            break;
        case 2:
            event = Format("Block Transmitter %u", n);
            break;
        case 4:
            event = "Entry Code " + AccessCodeDigits(r);
            break;
        case 6:
            event = Format("Block Card %u", n);
            break;
        default:
            event = "Access Grant";
            break;
        }
        if (m & 0x04)
            event += "  Access Denied";
        prefix = "Open   ";
        channel = m & 3;
        break;
    case 5:
        event = QByteArray("Channel Locked ") + ((m & 0x04) ? "Closed, " : "Open, ") + LockCause(m);
        prefix = kBlanks;
        channel = m & 3;
        break;
    case 6:
        event = "Channel Unlocked " + LockCause(m);
        prefix = kBlanks;
        channel = m & 3;
        break;
    case 7:
        // Bit 7 overrides the source held in the three bits below it.
        if (m & 0x80) {
            event = "Postal Lock Open";
        } else {
            const int source = (m >> 4) & 7;
            event = source == 0 ? "Request to exit" : source == 7 ? "PC Command" : "Lock Open Request";
        }
        prefix = kBlanks;
        channel = m & 3;
        break;
    case 8:
        event = "System Error";
        if (m == 2)
            event += " Out of Memory";
        else if (m == 3)
            event += " EEPROM Write Failure";
        break;
    case 9:
        if ((c & 0x0F) == 0)
            return;
        event = Format("Time Zone %u", unsigned(c & 0x0F));
        prefix = (c & 0x80) ? "Close  " : "Open   ";
        // Unlike the other door events, this takes the whole byte, so the channel may lie above 3.
        channel = m;
        break;
    case 10:
        event = (m & 0x80) ? "Door Alarm Off" : "Door Alarm On";
        prefix = kBlanks;
        channel = m & 3;
        break;
    case 11:
        event = Format("Phone [%04u]", n) + " " + FindDirectoryName(int(n));
        // Only with bit 7 set does the record name a door; otherwise the door field stays blank.
        if (m & 0x80) {
            prefix = kBlanks;
            channel = m & 3;
        } else {
            event += " [Dial in]";
        }
        break;
    case 12:
        event = "Emergency Lock Open";
        switch (m & 0x0F) {
        case 1:
        case 2:
        case 4:
        case 8:
            prefix = kBlanks;
            // The door is one set bit, so 4 means channel 2. With none or several set, no door is
            // shown.
            channel = (m & 0x0F) == 1 ? 0 : (m & 0x0F) == 2 ? 1 : (m & 0x0F) == 4 ? 2 : 3;
            break;
        default:
            break;
        }
        break;
    case 14:
        switch (m) {
        case 0x20:
            event = Format("Access denied, Transmitter [%d]", int(n));
            break;
        case 0x21:
            event = Format("Access denied, Card [%d]", int(n));
            break;
        case 0x22:
            event = "Access denied, Entry Code [" + DeniedCodeDigits(r) + "]";
            break;
        case 0x30:
            event = Format("Unknown Transmitter [%d]", int(n));
            break;
        case 0x31:
            event = Format("Unknown Card [%d]", int(n));
            break;
        case 0x32:
            event = "Unknown Entry Code [" + DeniedCodeDigits(r) + "]";
            break;
        default:
            break;
        }
        break;
    case 15:
        event = "Time Set";
        break;
    default:
        return;
    }

    const CEventTime t = DecodeEventTime(r);
    out += Format("%02d/%02d/%02d %02d:%02d:%02d|", t.m_nMonth, t.m_nDay, t.m_nYear % 100, t.m_nHour,
                  t.m_nMinute, t.m_nSecond);
    if (prefix) {
        out += prefix;
        out += "Channel [" + ChannelLetter(channel) + "]  ";
        // A larger number would make GetChannelName read the header bytes behind the four names.
        if (channel <= 3)
            out += GetChannelName(channel);
    } else {
        out += ' ';
    }
    out += '|';
    out += event;
    out += "|\r\n";
}
