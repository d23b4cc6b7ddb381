// The 17 table files written from a memory image: "|" separated, CRLF lines, text as the image
// holds it. The page is built from them; the first file that cannot be written ends the export.

#include "ModuleImage.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {
// The tables are written without text mode, so these two bytes reach the file unchanged on each
// platform. The page's line splitting cuts at the line feed and drops the carriage return before
// it.
constexpr const char* kEol = "\r\n";

QByteArray Num(int value) {
    return QByteArray::number(value);
}

// The long tables append field by field: tens of thousands of rows of temporaries cost more than
// writing the files.
void AppendNum(QByteArray& out, int value) {
    // A 32-bit int needs at most 11 characters ("-2147483648"), so the conversion always fits and
    // its error code is not looked at. Nothing is terminated with a zero; the length comes from
    // the end pointer.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end - buffer);
}

// Gives the same text as Pad2 without a temporary: 7 becomes "07", 123 stays "123", and a negative
// number is left to AppendNum.
void AppendPad2(QByteArray& out, int value) {
    if (value >= 0 && value < 10)
        out += '0';
    AppendNum(out, value);
}

// A month outside 1 to 12 comes out as its number, so a holiday row with an odd month byte is
// still written and shows what the image holds.
QByteArray MonthName(int month) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    return month >= 1 && month <= 12 ? QByteArray(kMonths[month - 1]) : Num(month);
}

// Two is the least width, not a limit: 5 gives "05", while a byte of 255 gives "255".
QByteArray Pad2(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}
} // namespace

// Listed in the order ExportAll writes them. The Write methods repeat these names as literals, and
// the page's placeholders use them without ".txt", so a rename has to be made in all of these
// places.
const std::array<const char*, 17> CModuleImage::kTableNames = {
    "TimeZones.txt",    "DoorSchedules.txt",  "ValidationGroups.txt",
    "Cardholders.txt",  "Eventlog.txt",       "DirectoryCodes.txt",
    "EntryCodes.txt",   "System.txt",         "Relays.txt",
    "ExpHolidays.txt",  "NonExpHolidays.txt", "TransmitterBlocks.txt",
    "Transmitters.txt", "CardBlocks.txt",     "Cards.txt",
    "RS232.txt",        "RemoteDevices.txt"};

// Only lengths 7, 10 and 11 are given punctuation: 15551234567 becomes "1 (555) 123-4567" and
// 5551234 becomes "555-1234". Other lengths are returned as plain digits, and anything longer than
// 12 is cut to its first 12.
QByteArray FormatPhoneNumber(const QByteArray& allDigits) {
    const QByteArray d = allDigits.left(12);
    switch (d.size()) {
    case 11:
        return d.left(1) + " (" + d.mid(1, 3) + ") " + d.mid(4, 3) + "-" + d.mid(7, 4);
    case 10:
        return "(" + d.left(3) + ") " + d.mid(3, 3) + "-" + d.mid(6, 4);
    case 7:
        return d.left(3) + "-" + d.mid(3, 4);
    default:
        return d;
    }
}

// Depends on m_tableFolder, which ExportAll sets before the first table is written.
QString CModuleImage::MakeTablePath(const char* name) const {
    return QDir(m_tableFolder).filePath(QString::fromLatin1(name));
}

// Replaces a file of the same name. The flush is part of the test because QFile buffers its
// writes: a full disk may show only when the buffer is handed over, and a close would not report
// it here. On failure m_exportError gets the path and the system's reason.
bool CModuleImage::SaveTable(const char* name, const QByteArray& content) {
    QFile file(MakeTablePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
        !file.flush()) {
        m_exportError = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    file.close();
    return true;
}

// The folder must be set and the old error cleared before the chain of calls starts. The && stops
// at the first false, so m_exportError describes that one file, and the tables written before it
// stay in the folder.
bool CModuleImage::ExportAll(const QString& folder) {
    m_tableFolder = folder;
    m_exportError.clear();
    return WriteTimeZones() && WriteDoorSchedules() && WriteValidationGroups() && WriteCardholders() &&
           WriteEventLog() && WriteDirectoryCodes() && WriteEntryCodes() && WriteSystem() && WriteRelays() &&
           WriteHolidays() && WriteTransmitters() && WriteCards() && WriteRS232() && WriteRemoteDevices();
}

bool CModuleImage::WriteTimeZones() {
    QByteArray out = QByteArray("TimeZone:INT|SMTWTFSH|Period1|Period2|Period3|Period4") + kEol;
    for (int zone = 1; zone <= 15; ++zone) {
        // Records are 20 bytes and zones count from 1, so zone 1 starts at 0x4CC. Byte 1 holds the
        // day bits and bytes 4 to 19 the four periods.
        const int base = 0x4B8 + 20 * zone;
        out += Num(zone) + "|";
        // A set bit shuts the day out, hence N for 1. Bit 0 is the first letter of the SMTWTFSH
        // heading and bit 7 the last: 0x41 gives "NYYYYYNY".
        for (int day = 0; day < 8; ++day)
            out += (Byte(base + 1) & (1 << day)) ? 'N' : 'Y';
        for (int p = 0; p < 4; ++p) {
            // Each period is four plain binary bytes, start then end: 8, 0, 17, 30 is written as
            // "08:00-17:30". Values are not range checked, so an odd byte shows as it is.
            const int at = base + 4 + 4 * p;
            out += "|" + Pad2(Byte(at)) + ":" + Pad2(Byte(at + 1)) + "-" + Pad2(Byte(at + 2)) + ":" +
                   Pad2(Byte(at + 3));
        }
        out += kEol;
    }
    return SaveTable("TimeZones.txt", out);
}

bool CModuleImage::WriteDoorSchedules() {
    QByteArray out = QByteArray("DoorSchedule:INT|ChannelA|ChannelB|ChannelC|ChannelD") + kEol;
    for (int schedule = 1; schedule <= 15; ++schedule) {
        out += Num(schedule);
        // The separator leads each cell, so the row ends without an empty fifth field.
        for (int channel = 0; channel < 4; ++channel)
            out += IsChannelInDoorSchedule(schedule, channel) ? "|YES" : "|NO";
        out += kEol;
    }
    return SaveTable("DoorSchedules.txt", out);
}

bool CModuleImage::WriteValidationGroups() {
    QByteArray out =
        QByteArray("ValidationGroup:INT|DoorSchedule:INT|TimeZone1:INT|TimeZone2:INT|TimeZone3:INT|"
                   "TimeZone4:INT|AntiPassback") +
        kEol;
    for (int group = 1; group <= 15; ++group) {
        out += Num(group) + "|" + Num(GetGroupDoorSchedule(group)) + "|";
        // Here the separator follows each zone, leaving the anti-passback text to close the row.
        for (int tz = 0; tz < 4; ++tz)
            out += Num(GetGroupTimeZone(group, tz)) + "|";
        out += GetGroupAntiPassback(group) + kEol;
    }
    return SaveTable("ValidationGroups.txt", out);
}

bool CModuleImage::WriteCardholders() {
    QByteArray out = QByteArray("CardholderIndex:INT|Status|ExpirationDate|ValidationGroups:INT") + kEol;
    // Counts used slots across all pages of the chain. The index in the file therefore has no gaps
    // and differs from the slot position once an unused slot has been passed.
    int ordinal = 0;
    for (int index : WalkChain(CHAIN_CARDHOLDERS, GetChainPageCount(CHAIN_CARDHOLDERS))) {
        const CModulePage& page = m_pages[index];
        for (int slot = 0; slot < 127; ++slot) {
            // Slots are 8 bytes after an 8-byte page header, and the 127th ends at byte 1023. In
            // byte 0, 0x80 marks a used slot and 0x40 an active cardholder; bytes 1 to 4 hold the
            // groups and 5 to 7 the expiration date.
            const uint8_t* r = &page.m_data[8 + 8 * slot];
            if (!(r[0] & 0x80))
                continue;
            AppendNum(out, ++ordinal);
            out += (r[0] & 0x40) ? "|Active|" : "|Suspended|";
            // Only three zero bytes together mean no expiration. Otherwise byte 6 comes first,
            // then byte 5, then the year counted from 1990: bytes 15, 3, 20 give "03-15-2010".
            if (r[5] == 0 && r[6] == 0 && r[7] == 0) {
                out += "Never expires|";
            } else {
                AppendPad2(out, r[6]);
                out += '-';
                AppendPad2(out, r[5]);
                out += '-';
                AppendNum(out, 1990 + r[7]);
                out += '|';
            }
            // The four groups share one column, parted by spaces, as in "1 2 0 0". Only the low
            // four bits count, and a 0 is written too so that there are always four numbers.
            for (int group = 1; group <= 4; ++group) {
                AppendNum(out, r[group] & 0x0F);
                out += group < 4 ? " " : kEol;
            }
        }
    }
    return SaveTable("Cardholders.txt", out);
}

bool CModuleImage::WriteEventLog() {
    QByteArray out = QByteArray("DateAndTime|Door|Event|Name") + kEol;
    // The rows keep the order GetSortedEvents gives. Nothing is added between them here, so
    // FormatEvent has to append the whole row with its line end.
    for (const CEventRecord& record : GetSortedEvents())
        FormatEvent(record, out);
    return SaveTable("Eventlog.txt", out);
}

bool CModuleImage::WriteDirectoryCodes() {
    QByteArray out = QByteArray("Cardholder:INT|Code|Name|PhoneNumber|ExtentedTalkTime") + kEol;
    // A copy is sorted so that m_directory keeps its own order. The stable sort leaves entries
    // with equal names in the order they had there.
    std::vector<CDirectoryEntry> sorted = m_directory;
    std::stable_sort(sorted.begin(), sorted.end(), [](const CDirectoryEntry& a, const CDirectoryEntry& b) {
        return std::lexicographical_compare(a.m_name.begin(), a.m_name.end(), b.m_name.begin(),
                                            b.m_name.end(),
                                            [](char x, char y) { return uchar(x) < uchar(y); });
    });
    for (const CDirectoryEntry& entry : sorted) {
        out += Num(entry.m_nCardholder) + "|" + Num(entry.m_nCode) + "|" + entry.m_name + "|" +
               FormatPhoneNumber(entry.m_digits) + "|" + (entry.m_bExtendedTalkTime ? "Y" : "N") + kEol;
    }
    return SaveTable("DirectoryCodes.txt", out);
}

bool CModuleImage::WriteEntryCodes() {
    QByteArray out = QByteArray("Cardholder:INT|Code|ValidationGroup|Active") + kEol;
    for (int index : WalkChain(CHAIN_ENTRY_CODES, GetChainPageCount(CHAIN_ENTRY_CODES))) {
        const CModulePage& page = m_pages[index];
        for (int slot = 0; slot < 127; ++slot) {
            // Same page layout as the cardholders, with other contents: byte 0 has the two flags
            // and the digit count in its low four bits, bytes 1 to 4 the digits, byte 5 the group,
            // bytes 6 and 7 the cardholder.
            const uint8_t* r = &page.m_data[8 + 8 * slot];
            if (!(r[0] & 0x80))
                continue;
            // Digit k sits in byte 1 + (k - 1) / 2, high nibble for odd k; the last entered is stored first.
            QByteArray code;
            // Counting down restores the order of entry: a count of 4 with bytes 0x43, 0x21 gives
            // "1234". The limit of 8 matters because a ninth digit would be read from byte 5,
            // which holds the group. Built as text, the code keeps its leading zeros.
            for (int k = std::min(r[0] & 0x0F, 8); k >= 1; --k) {
                const int value = r[1 + (k - 1) / 2];
                code += char('0' + ((k % 2) ? value >> 4 : value & 0x0F));
            }
            // Two-byte numbers in the image have the high byte first: 0x01, 0x2C is cardholder
            // 300.
            AppendNum(out, (r[6] << 8) | r[7]);
            out += '|';
            out += code;
            out += '|';
            AppendNum(out, r[5] & 0x0F);
            out += (r[0] & 0x40) ? "|Yes" : "|No";
            out += kEol;
        }
    }
    return SaveTable("EntryCodes.txt", out);
}

bool CModuleImage::WriteSystem() {
    // One page of the directory chain is left out of NumPhonePages: a chain of 3 pages gives 2,
    // and an empty chain gives 0 rather than -1.
    const int phonePages = GetChainPageCount(CHAIN_DIRECTORY);
    // Stands in for all three passwords, so the file shows neither their text nor their length.
    const QByteArray mask = "********";
    // Name and value sit in one pair because the two lines of the file are matched by position
    // only; a column can be added or moved here without shifting the others.
    const std::pair<const char*, QByteArray> columns[] = {
        {"Installation", GetInstallationName()},
        {"TKIIName", GetControllerName()},
        {"TotalPages", Num(GetTotalPages())},
        {"SiteCode", Num(GetSiteCode())},
        {"UsedBySystem", Num(2)},
        {"TransmitterFacCode", Num(GetTransmitterFacilityCode())},
        {"CardFacCode0", Num(GetCardFacilityCode(0))},
        {"BlockXmtrBages", Num(GetChainPageCount(CHAIN_TRANSMITTER_BLOCKS))},
        {"CardFacCode1", Num(GetCardFacilityCode(1))},
        {"EntryCodePages", Num(GetChainPageCount(CHAIN_ENTRY_CODES))},
        {"CardFacCode2", Num(GetCardFacilityCode(2))},
        {"BlockCardPages", Num(GetChainPageCount(CHAIN_CARD_BLOCKS))},
        {"CardFacCode3", Num(GetCardFacilityCode(3))},
        {"NumPhonePages", Num(phonePages > 0 ? phonePages - 1 : 0)},
        {"MaxPhoneEntries", Num(GetMaxDirectoryEntries())},
        {"EventLogPages", Num(GetChainPageCount(CHAIN_EVENT_LOG))},
        {"MaxTranEntries", Num(GetMaxTranEntries())},
        {"NumFreePages", Num(GetFreePages())},
        {"AlarmCutoffTime", Num(GetAlarmCutoffTime())},
        {"LocalPassword", mask},
        {"RemotePassword", mask},
        {"PriorityAccessPass", mask},
        {"TalkTime", Num(GetTalkTime())},
        {"DisplayBrightness", GetDisplayBrightness()},
        {"PostalKeyDoor", GetPostalKeyDoor()},
        {"PBXDialingDigit", GetPbxDialingDigit()},
        {"DirectoryCodeLength", Num(GetDirectoryCodeLength())},
        {"AccOutFormat", GetAccessOutFormat()},
        {"DefaultButton0", GetDefaultButton(0)},
        {"DefaultButton1", GetDefaultButton(1)},
        {"AccOutFacCode", Num(GetAccessOutFacilityCode())},
        {"DefaultButton2", GetDefaultButton(2)},
        {"AccOutMode", GetAccessOutMode()},
        {"AccOutButtonOffset", GetAccessOutButtonOffset()},
        {"DefaultButton3", GetDefaultButton(3)},
        {"FirmwareVersion", GetFirmwareVersion()},
    };
    QByteArray names;
    QByteArray values;
    for (const auto& [name, value] : columns) {
        // The test is on names, not values: the first value may be empty text, and testing values
        // would then lose a separator and shift all the columns after it.
        if (!names.isEmpty()) {
            names += '|';
            values += '|';
        }
        names += name;
        values += value;
    }
    return SaveTable("System.txt", names + kEol + values);
}

bool CModuleImage::WriteRelays() {
    QByteArray out = QByteArray("Function|ChannelA|ChannelB|ChannelC|ChannelD") + kEol;
    // The table lies on its side, one row per setting and one column per channel. row calls cell
    // with channels 0 to 3, and the order of the calls below is the order of the lines in the
    // file.
    auto row = [&out](const QByteArray& label, auto cell) {
        out += label;
        for (int channel = 0; channel < 4; ++channel)
            out += "|" + cell(channel);
        out += kEol;
    };
    row("Operation", [this](int ch) { return GetRelayOperation(ch); });
    row("Activation Time", [this](int ch) { return Num(GetRelayActivationTime(ch)); });
    for (int tz = 0; tz < 4; ++tz)
        row("Time Zone " + Num(tz), [this, tz](int ch) { return Num(GetRelayTimeZone(ch, tz)); });
    row("Telephone Digit", [this](int ch) { return GetRelayTelephoneDigit(ch); });
    // The QByteArray is needed: row joins the cell to "|" with +, which does not work on two plain
    // character pointers.
    row("Priority Access", [this](int ch) { return QByteArray(HasPriorityAccess(ch) ? "Yes" : "No"); });
    row("Channel Names", [this](int ch) { return GetChannelName(ch); });
    return SaveTable("Relays.txt", out);
}

bool CModuleImage::WriteHolidays() {
    QByteArray expiring = QByteArray("Month|Day:INT|Year:INT") + kEol;
    // 24 records of three bytes: month, day and years since 1990, so 7, 4, 20 becomes
    // "July|4|2010". A zero month or day marks a slot to skip; the others stay in slot order.
    for (int i = 0; i < 24; ++i) {
        const int month = Byte(0x780 + 3 * i);
        const int day = Byte(0x781 + 3 * i);
        if (month != 0 && day != 0)
            expiring += MonthName(month) + "|" + Num(day) + "|" + Num(1990 + Byte(0x782 + 3 * i)) + kEol;
    }
    // Returning here keeps the second file from being tried, so the error text stays that of the
    // first.
    if (!SaveTable("ExpHolidays.txt", expiring))
        return false;
    QByteArray repeating = QByteArray("Month|Day:INT") + kEol;
    // These records have no year, just two bytes each. They fill 0x488 to 0x4B7, right below the
    // address the time zone records are counted from.
    for (int i = 0; i < 24; ++i) {
        const int month = Byte(0x488 + 2 * i);
        const int day = Byte(0x489 + 2 * i);
        if (month != 0 && day != 0)
            repeating += MonthName(month) + "|" + Num(day) + kEol;
    }
    return SaveTable("NonExpHolidays.txt", repeating);
}

// Cards and transmitters share this layout: each page of the chain is one block of consecutive
// IDs. A page adds one row to the block file and a row for each of its IDs to the other.
bool CModuleImage::WriteBlocks(int chain, const char* blockFile, const char* idFile) {
    QByteArray blocks = QByteArray("Block:INT|Start:INT|End:INT|ValidationGroup:INT") + kEol;
    QByteArray ids = QByteArray("ID:INT|Cardholder:INT|Status") + kEol;
    // Blocks are numbered from 0 in chain order, unlike the cardholders, which start at 1.
    int block = 0;
    for (int index : WalkChain(chain, GetChainPageCount(chain))) {
        const auto& d = m_pages[index].m_data;
        const int first = (d[9] << 8) | d[10];
        const int last = (d[11] << 8) | d[12];
        blocks += Num(block++) + "|" + Num(first) + "|" + Num(last) + "|" + Num(d[13]) + kEol;
        // Both ends are included: 100 to 149 is 50 IDs. A block whose end lies before its start
        // keeps its block row but adds no IDs. The cap must not pass 480, the number of status
        // bits that fit between byte 16 and the holder list at byte 76.
        const int count = std::min(last >= first ? last - first + 1 : 0, int(MAX_BLOCK_IDS));
        // 24 bytes is the longest row, "65535|65535|Not Active" with its line end, so the block's
        // rows fit without growing the array again.
        ids.reserve(ids.size() + count * 24);
        for (int k = 0; k < count; ++k) {
            const int holder = (d[76 + 2 * k] << 8) | d[77 + 2 * k];
            AppendNum(ids, first + k);
            ids += '|';
            // Holder 0 means that the ID belongs to nobody and shows as a dash.
            if (holder)
                AppendNum(ids, holder);
            else
                ids += '-';
            // Status bits run from the top of each byte, and a set bit means not active: ID number
            // 10 of the block, counting from 0, is bit 0x20 of byte 17.
            ids += (d[16 + k / 8] & (0x80 >> (k % 8))) ? "|Not Active" : "|Active";
            ids += kEol;
        }
    }
    // The block file goes first; if it fails, the ID file is not written.
    return SaveTable(blockFile, blocks) && SaveTable(idFile, ids);
}

bool CModuleImage::WriteTransmitters() {
    // IsLargeTable in the page builder knows "Transmitters" and "Cards" by name, so these file
    // names and that list have to change together.
    return WriteBlocks(CHAIN_TRANSMITTER_BLOCKS, "TransmitterBlocks.txt", "Transmitters.txt");
}

bool CModuleImage::WriteCards() {
    return WriteBlocks(CHAIN_CARD_BLOCKS, "CardBlocks.txt", "Cards.txt");
}

bool CModuleImage::WriteRS232() {
    QByteArray out = QByteArray("Device|String1|String2|TerminationString") + kEol;
    // The third string, index 2, goes under TerminationString.
    out +=
        GetRs232Device() + "|" + GetRs232String(0) + "|" + GetRs232String(1) + "|" + GetRs232String(2) + kEol;
    return SaveTable("RS232.txt", out);
}

bool CModuleImage::WriteRemoteDevices() {
    QByteArray out = QByteArray("Address|Device|ControlChannel|Direction|EnableOptionA|EnableOptionB|"
                                "EnableOptionC|EnableOptionD|Name") +
                     kEol;
    // Devices are numbered 1 to 7, and that number is what each getter takes.
    for (int device = 1; device <= 7; ++device) {
        out += "Device " + Num(device) + "|" + GetRemoteDevice(device) + "|" +
               GetRemoteControlChannel(device) + "|" + GetRemoteDirection(device) + "|";
        for (int option = 0; option < 4; ++option)
            out += GetRemoteEnableOption(device, option) + "|";
        // The space after the name is written to the file, so the last field is never empty.
        out += GetRemoteName(device) + " " + kEol;
    }
    return SaveTable("RemoteDevices.txt", out);
}
