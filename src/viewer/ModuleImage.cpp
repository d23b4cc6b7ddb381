// Reading a memory image: header, data pages, chains and the header fields as the tables show them.
// Bytes come from a controller: a chain walk stops at a link past the pages read or seen before.

#include "ModuleImage.h"

#include "Text1252.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace {
// Loads the header and the pages behind it into memory, then answers from those bytes alone. Read
// must run first: the getters decode m_header anew at each call, and WalkChain follows links
// through m_pages. The directory is built once, at the end of Read, while the event list is
// collected and sorted on each request. Channel, device and group numbers are added straight to a
// header offset, so callers must keep them in range. The message handler is shared by the whole
// process.
ViewerMessageHandler& MessageHandler() {
    static ViewerMessageHandler handler;
    return handler;
}

// A page number of two bytes; below 2 means none, otherwise the page index is the number minus 2.
int PageIndex(int bank, int page) {
    // Numbers count 1 KB pages from the start of the file, and the 2 KB header takes 0 and 1. Bank
    // 1, page 5 is number 1 * 32 + 5 = 37, so index 35.
    const int number = (bank & 7) * 32 + page;
    return number < 2 ? -1 : number - 2;
}

// A text field as the tables may hold it: cut at the first zero byte, and the characters that
// would break a table line turned into blanks. A window title keeps the field separator.
QByteArray CleanText(const uint8_t* bytes, int width, bool keepSeparator = false) {
    QByteArray text;
    for (int i = 0; i < width && bytes[i] != 0; ++i) {
        const char ch = char(bytes[i]);
        const bool breaksLine = ch == '\r' || ch == '\n' || (ch == '|' && !keepSeparator);
        text.append(breaksLine ? ' ' : ch);
    }
    return text;
}

// Leaves at least keep characters, so with keep 1 a field of blanks stays a single blank. An empty
// text stays empty, as nothing is ever added.
QByteArray TrimBlanks(QByteArray text, int keep) {
    while (text.size() > keep && text.back() == ' ')
        text.chop(1);
    return text;
}

// A value past the end of the list gives other, or the plain number when other is null, so an odd
// byte in the image still shows as something.
QByteArray FromTable(int value, std::initializer_list<const char*> texts, const char* other) {
    if (value >= 0 && value < int(texts.size()))
        return texts.begin()[value];
    return other ? QByteArray(other) : QByteArray::number(value);
}
} // namespace

void SetViewerMessageHandler(ViewerMessageHandler handler) {
    // Setting an empty handler brings back the output to stderr, since ShowViewerMessage tests it
    // before calling.
    MessageHandler() = std::move(handler);
}

void ShowViewerMessage(const QString& text) {
    if (MessageHandler())
        MessageHandler()(text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

int CModulePage::GetNextPage() const {
    return PageIndex(m_data[0], m_data[1]);
}

int CModuleImage::Read(QFile& file) {
    // The object can be read into again, so everything from an earlier image is dropped first.
    m_header.fill(0);
    m_pages.clear();
    m_directory.clear();
    m_fileTime = QFileInfo(file.fileName()).lastModified();
    bool failed = false;

    file.seek(0);
    if (file.read(reinterpret_cast<char*>(m_header.data()), HEADER_SIZE) != HEADER_SIZE)
        failed = true;
    if (m_header[0] != 0x20 || m_header[1] != 0x55) {
        ShowViewerMessage(QStringLiteral("Not a valid memory module file"));
        failed = true;
        // With the header zeroed, the page count and directory limits are 0, so BuildDirectory
        // below finds nothing in a file that is not an image.
        m_header.fill(0);
    }
    if (!failed) {
        const int count = GetDataPageCount();
        for (int i = 0; i < count; ++i) {
            // The page is added before it is read, so a short last page stays in m_pages with its
            // missing bytes zero.
            m_pages.emplace_back();
            const qint64 got = file.read(reinterpret_cast<char*>(m_pages.back().m_data.data()), PAGE_SIZE);
            if (got != PAGE_SIZE) {
                failed = true;
                break;
            }
        }
    }
    BuildDirectory();
    return failed ? 2 : 0;
}

// The count leaves out the two header pages: 254 + 2 = 256 pages are the 8 banks of 32 that
// GetBankCount gives for the same type byte. For 0x70 it is 14 + 2 = 16, half a bank. An unknown
// type gives 0, so no page is read.
int CModuleImage::GetDataPageCount() const {
    switch (m_header[2]) {
    case 0x40:
        return 254;
    case 0x50:
        return 126;
    case 0x60:
        return 62;
    case 0x70:
        return 14;
    default:
        return 0;
    }
}

int CModuleImage::GetBankCount() const {
    switch (m_header[2]) {
    case 0x40:
        return 8;
    case 0x50:
        return 4;
    case 0x60:
        return 2;
    case 0x70:
        return 1;
    default:
        return 0;
    }
}

int CModuleImage::GetChainHead(int chain) const {
    // Each chain has a four-byte entry: bank, page, then the page count that GetChainPageCount
    // reads. Chain 14 starts at 0xA0 + 56 = 0xD8, with its count at 0xDA.
    const int entry = 0xA0 + 4 * chain;
    return PageIndex(m_header[entry] & 7, m_header[entry + 1] & 0x1F);
}

std::vector<int> CModuleImage::WalkChain(int chain, int limit) const {
    // A damaged image may link past the pages read or back into the chain: either ends the walk.
    std::vector<int> walk;
    std::vector<bool> visited(m_pages.size(), false);
    int index = GetChainHead(chain);
    // The limit is tested before a page is taken, so 0 gives an empty walk.
    while (index >= 0 && (limit < 0 || int(walk.size()) < limit)) {
        // The size test must come first, because visited has one element for each page read and a
        // link may point beyond them.
        if (index >= int(m_pages.size()) || visited[index])
            break;
        visited[index] = true;
        walk.push_back(index);
        index = m_pages[index].GetNextPage();
    }
    return walk;
}

QByteArray CModuleImage::GetAccessOutButtonOffset() const {
    return (Byte(0x06) & 1) ? "YES" : "NO";
}

QByteArray CModuleImage::GetAccessOutFormat() const {
    switch (Byte(0x07) & 0x0F) {
    case 1:
        return "Wiegand 26";
    case 2:
        return "Sentex 30";
    default:
        return "OFF";
    }
}

int CModuleImage::GetAccessOutFacilityCode() const {
    return Byte(0x08);
}

QByteArray CModuleImage::GetAccessOutMode() const {
    switch (Byte(0x09) & 0x0F) {
    case 1:
        return "Transmitter Id";
    case 2:
        return "Sequence Id";
    default:
        return "Validation";
    }
}

int CModuleImage::GetTransmitterFacilityCode() const {
    return Byte(0x0A);
}
int CModuleImage::GetSiteCode() const {
    return Word(0x0B);
}

// Three characters with a point after the first: '5', '1', '2' become "5.12". A byte outside '0'
// to 'z' makes the whole version "Unknown", as does the exact text "5.0e".
QByteArray CModuleImage::GetFirmwareVersion() const {
    QByteArray text;
    for (int i = 0; i < 3; ++i) {
        const int ch = Byte(0x0E + i);
        if (ch < '0' || ch > 'z')
            return "Unknown";
        text.append(char(ch));
        if (i == 0)
            text.append('.');
    }
    return text == "5.0e" ? QByteArray("Unknown") : text;
}

QByteArray CModuleImage::GetDefaultButton(int channel) const {
    return FromTable(Byte(0x12 + channel),
                     {"None", "Any", "Left", "Right", "Top", "Top & Left", "Top & Right", "Bottom Left",
                      "Bottom Right", "Keypad"},
                     "None");
}

int CModuleImage::GetAlarmCutoffTime() const {
    return Byte(0x16);
}
int CModuleImage::GetMaxTranEntries() const {
    return Word(0x19);
}
int CModuleImage::GetCardFacilityCode(int n) const {
    return Byte(0x1C + n);
}
int CModuleImage::GetChainPageCount(int chain) const {
    return Byte(0xA2 + 4 * chain);
}
int CModuleImage::GetMaxDirectoryEntries() const {
    return Word(0xE0);
}
int CModuleImage::GetTalkTime() const {
    return Byte(0xEA);
}
int CModuleImage::GetDirectoryCodeLength() const {
    // The byte holds the length less one, so 0 means one digit.
    return Byte(0xEE) + 1;
}

QByteArray CModuleImage::GetPbxDialingDigit() const {
    // The list runs backwards: value 1 is "9" and value 10 is "0". Anything from 11 up shows as
    // its number.
    return FromTable(Byte(0xEF), {"Off", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}, nullptr);
}

QByteArray CModuleImage::GetPostalKeyDoor() const {
    return FromTable(Byte(0xF0), {"Relay A", "Relay B", "Relay C", "Relay D", "Buttons "}, nullptr);
}

QByteArray CModuleImage::GetDisplayBrightness() const {
    return FromTable(Byte(0xF3), {"High", "Medium", "Low", "Dim"}, nullptr);
}

int CModuleImage::GetFreePages() const {
    int free = 0;
    for (int bank = 0; bank < GetBankCount(); ++bank) {
        // Each bank has an eight-byte entry; its second byte counts only when the top bit of the
        // first is set.
        if (Byte(0x20 + 8 * bank) & 0x80)
            free += Byte(0x21 + 8 * bank);
    }
    return free;
}

QByteArray CModuleImage::GetRs232Device() const {
    return FromTable(Byte(0x171), {"Off", "Printer", "Modem", "Terminal", "PC"}, "Invalid setting");
}

QByteArray CModuleImage::GetRelayOperation(int channel) const {
    return FromTable(Byte(0x181 + 8 * channel) & 0x0F, {"Control", "Shunt", "Alarm", "Obstacle", "CCTV"},
                     "None");
}

QByteArray CModuleImage::GetRelayTelephoneDigit(int channel) const {
    // The high half of the byte whose low half GetRelayOperation reads.
    return FromTable(Byte(0x181 + 8 * channel) >> 4,
                     {"None", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, "None");
}

int CModuleImage::GetRelayActivationTime(int channel) const {
    return Word(0x182 + 8 * channel);
}

int CModuleImage::GetRelayTimeZone(int channel, int index) const {
    // Two zones share a byte, the even index in the high half. Channel 1, index 3 reads the low
    // half of 0x186 + 8 + 1 = 0x18F.
    const int value = Byte(0x186 + 8 * channel + index / 2);
    return index % 2 == 0 ? value >> 4 : value & 0x0F;
}

QByteArray CModuleImage::GetRemoteDirection(int device) const {
    return FromTable(Byte(0x300 + 30 * device) & 3, {"None", "In", "Out", "Neutral"}, nullptr);
}

QByteArray CModuleImage::GetRemoteEnableOption(int device, int option) const {
    // Options 0 to 3 are bits 4 to 7 of the byte whose two lowest bits hold the direction.
    return (Byte(0x300 + 30 * device) & (0x10 << option)) ? "X" : " ";
}

QByteArray CModuleImage::GetRemoteDevice(int device) const {
    return FromTable(Byte(0x301 + 30 * device),
                     {"None", "Keypad", "Card Reader", "Radio", "Relay", "Phone", "Secura Key 31"},
                     "Invalid");
}

QByteArray CModuleImage::GetRemoteControlChannel(int device) const {
    return FromTable(Byte(0x302 + 30 * device), {"Door A", "Door B", "Door C", "Door D", "Buttons"},
                     "Door N/A");
}

QByteArray CModuleImage::GetRemoteName(int device) const {
    // The 24 characters from offset 6 fill the 30-byte device record to its end; the field needs
    // no closing zero, as the width stops the copy.
    return TrimBlanks(CleanText(&m_header[0x306 + 30 * device], 24), 1);
}

int CModuleImage::GetGroupDoorSchedule(int group) const {
    return Byte(0x3F0 + 8 * group);
}
int CModuleImage::GetGroupTimeZone(int group, int index) const {
    return Byte(0x3F1 + 8 * group + index);
}

QByteArray CModuleImage::GetGroupAntiPassback(int group) const {
    return (Byte(0x3F5 + 8 * group) & 0x80) ? "Timed" : "None";
}

bool CModuleImage::IsChannelInDoorSchedule(int schedule, int channel) const {
    // A clear bit means the channel belongs to the schedule: of channels 0 to 3, the byte 0x0E
    // includes only channel 0.
    return (Byte(0x470 + schedule) & (1 << channel)) == 0;
}

QByteArray CModuleImage::GetInstallationName() const {
    return TrimBlanks(CleanText(&m_header[0x678], 24), 0);
}
QByteArray CModuleImage::GetInstallationTitle() const {
    return TrimBlanks(CleanText(&m_header[0x678], 24, true), 0);
}
QByteArray CModuleImage::GetControllerName() const {
    return TrimBlanks(CleanText(&m_header[0x690], 24), 0);
}

QByteArray CModuleImage::GetChannelName(int channel) const {
    // Four names of 24 bytes end at 0x738, where the RS-232 strings begin, so channel must be 0 to
    // 3.
    const int offset = 0x6D8 + 24 * channel;
    if (m_header[offset] == 0)
        return " ";
    return TrimBlanks(CleanText(&m_header[offset], 24), 0);
}

QByteArray CModuleImage::GetRs232String(int index) const {
    return TrimBlanks(CleanText(&m_header[0x738 + 24 * index], 24), 1);
}

bool CModuleImage::HasPriorityAccess(int channel) const {
    return (Byte(0x7D0) & (1 << channel)) != 0;
}

void CModuleImage::BuildDirectory() {
    m_directory.clear();
    const int pageCount = GetChainPageCount(CHAIN_DIRECTORY);
    const int maxEntries = GetMaxDirectoryEntries();
    int examined = 0;
    // The walk takes one page fewer than the header counts. A count of 0 is kept at 0, because -1
    // would tell WalkChain to go on without limit.
    for (int index : WalkChain(CHAIN_DIRECTORY, pageCount > 0 ? pageCount - 1 : 0)) {
        const CModulePage& page = m_pages[index];
        // A 16-byte page head and 21 entries of 48 bytes make 1024. Unused slots count as examined
        // too, so maxEntries limits the positions looked at, not the entries found.
        for (int slot = 0; slot < 21 && examined < maxEntries; ++slot, ++examined) {
            const uint8_t* entry = &page.m_data[16 + 48 * slot];
            if (!(entry[2] & 0x80))
                continue;
            CDirectoryEntry item;
            item.m_nCardholder = (entry[0] << 8) | entry[1];
            item.m_bExtendedTalkTime = (entry[2] & 0x20) != 0;
            item.m_nCode = (entry[10] << 8) | entry[11];
            // Bytes other than digits are dropped wherever they stand, so the number may be
            // shorter than its 12-byte field.
            for (int i = 12; i < 24; ++i) {
                if (entry[i] >= '0' && entry[i] <= '9')
                    item.m_digits.append(char(entry[i]));
            }
            item.m_name = TrimBlanks(CleanText(entry + 24, 24), 0);
            m_directory.push_back(std::move(item));
        }
    }
}

// The first match in directory order wins; an unknown number gives an empty text.
QByteArray CModuleImage::FindDirectoryName(int cardholder) const {
    for (const CDirectoryEntry& entry : m_directory) {
        if (entry.m_nCardholder == cardholder)
            return entry.m_name;
    }
    return {};
}

CEventTime CModuleImage::DecodeEventTime(const CEventRecord& record) {
    // From the top, the 24 bits hold month (4), day (5), minute of the day (11) and seconds in
    // steps of four (4). 0x37A765 gives month 3, day 15, minute 630, which is 10:30, and 5 * 4 =
    // 20 seconds. Nothing is checked, so damaged bytes can give month 15 or hour 34.
    const uint32_t value = (uint32_t(record[2]) << 16) | (uint32_t(record[3]) << 8) | record[4];
    CEventTime time;
    time.m_nYear = 1990 + record[1];
    time.m_nMonth = int((value >> 20) & 0x0F);
    time.m_nDay = int((value >> 15) & 0x1F);
    const int minutes = int((value >> 4) & 0x7FF);
    time.m_nHour = minutes / 60;
    time.m_nMinute = minutes % 60;
    time.m_nSecond = int(value & 0x0F) * 4;
    return time;
}

int CModuleImage::CompareEvents(const CEventRecord& a, const CEventRecord& b) {
    if (a[1] != b[1])
        return a[1] > b[1] ? -1 : 1;
    // The packed time has its largest unit in the highest bits, so comparing the numbers compares
    // the times without decoding them.
    const uint32_t va = (uint32_t(a[2]) << 16) | (uint32_t(a[3]) << 8) | a[4];
    const uint32_t vb = (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 8) | b[4];
    if (va != vb)
        return va > vb ? -1 : 1;
    return 0;
}

std::vector<CEventRecord> CModuleImage::GetSortedEvents() const {
    std::vector<CEventRecord> events;
    for (int index : WalkChain(CHAIN_EVENT_LOG, -1)) {
        const CModulePage& page = m_pages[index];
        // An 8-byte page head is followed by 84 records of 12 bytes. Slots are taken whatever they
        // hold; FormatEvent later leaves out those of a type it has no line for.
        for (int slot = 0; slot < 84; ++slot) {
            CEventRecord record;
            std::copy_n(&page.m_data[8 + 12 * slot], 12, record.begin());
            events.push_back(record);
        }
    }
    // Records with equal times keep their order in the chain, as the sort is stable.
    std::stable_sort(events.begin(), events.end(),
                     [](const CEventRecord& a, const CEventRecord& b) { return CompareEvents(a, b) < 0; });
    return events;
}
