// Reads and writes one controller's own header fields for its settings form, and rebuilds the
// event-log chain when a new log size is confirmed.

#include "memory_image/TKNodeSettingsMemory.h"

#include "platform/Codec1252.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {
// Setting 5 has no fixed page count. GetSetEventLogSize works it out from the free pages, and
// EventLogPages later reads it back from the slot count.
constexpr int kMaxEventLogSetting = 5;
constexpr int kEventLogPages[] = {0, 6, 12, 24, 60}; // settings 0-4; 5 takes what is free
constexpr int kEventLogHead = TKChainHeadOffset(TK_CHAIN_EVENT_LOG);

int RelayOffset(int r) {
    return TK_OFS_RELAYS + TK_RELAY_SIZE * r;
}

bool ValidRelay(int r) {
    return r >= 0 && r < TK_RELAY_COUNT;
}

void GetSetByte(uint8_t& field, int* pValue, bool bGet) {
    if (bGet)
        *pValue = field;
    else
        field = uint8_t(*pValue);
}

// The value to store is passed apart from pValue, so a caller doing a get can pass 0 without
// reading a variable that may not be set yet. A set keeps the other nibble: 3 into 0x95 gives
// 0x35.
void GetSetHighNibble(uint8_t& field, int value, int* pValue, bool bGet) {
    if (bGet)
        *pValue = field >> 4;
    else
        field = uint8_t((field & 0x0F) | ((value & 0x0F) << 4));
}

// Counterpart for the low nibble: 7 into 0x95 gives 0x97.
void GetSetLowNibble(uint8_t& field, int value, int* pValue, bool bGet) {
    if (bGet)
        *pValue = field & 0x0F;
    else
        field = uint8_t((field & 0xF0) | (value & 0x0F));
}

// Any answer other than Yes counts as No, and the callers then restore the saved bytes.
bool AskToSave(const char* question) {
    return AfxMessageBox(QString::fromLatin1(question), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
} // namespace

CTKNodeSettingsMemory::~CTKNodeSettingsMemory() = default;

// Only bit 0 carries the setting; a set writes the other seven bits as zero.
void CTKNodeSettingsMemory::GetSetAccessOutButtonOffset(int* pValue, bool bGet) {
    uint8_t& field = m_header[TK_OFS_ACCESS_OUT_BUTTON_OFFSET];
    if (bGet)
        *pValue = field & 1;
    else
        field = uint8_t(*pValue & 1);
}

// Values 0 to 15 fit. A set drops higher bits and clears the upper half of the byte, so 18 is
// stored as 2.
void CTKNodeSettingsMemory::GetSetAccessOutFormat(int* pValue, bool bGet) {
    uint8_t& field = m_header[TK_OFS_ACCESS_OUT_FORMAT];
    if (bGet)
        *pValue = field & 0x0F;
    else
        field = uint8_t(*pValue & 0x0F);
}

void CTKNodeSettingsMemory::GetSetAccessOutMode(int* pValue, bool bGet) {
    uint8_t& field = m_header[TK_OFS_ACCESS_OUT_MODE];
    if (bGet)
        *pValue = field & 0x0F;
    else
        field = uint8_t(*pValue & 0x0F);
}

bool CTKNodeSettingsMemory::GetSetAccessOutFacilityCode(int* pValue, bool bGet) {
    if (bGet) {
        *pValue = GetWord(TK_OFS_ACCESS_OUT_FACILITY);
        return true;
    }
    if (*pValue < 0 || *pValue > 0xFFFF) {
        AfxMessageBox(QStringLiteral("Access Out Facility code must be less than 65536"),
                      MB_OK | MB_ICONERROR);
        return false;
    }
    SetWord(TK_OFS_ACCESS_OUT_FACILITY, uint16_t(*pValue));
    // The low byte is held a second time in a field of its own. Code 1000 (0x03E8) stores 03 E8 in
    // the word and E8 here. Both must change together; ConfirmChanges treats them as one group.
    m_header[TK_OFS_ACCESS_OUT_FACILITY_LOW] = uint8_t(*pValue & 0xFF);
    return true;
}

// Three characters without a separator: "123" is shown as "1.23".
void CTKNodeSettingsMemory::GetFirmwareVersion(QString* pText) const {
    const char* version = reinterpret_cast<const char*>(m_header.data() + TK_OFS_FIRMWARE_VERSION);
    *pText = FromCp1252(version, 1) + QLatin1Char('.') + FromCp1252(version + 1, 2);
}

void CTKNodeSettingsMemory::GetSetKeypadStrikes(int* pValue, bool bGet) {
    GetSetByte(m_header[TK_OFS_KEYPAD_STRIKES], pValue, bGet);
}

void CTKNodeSettingsMemory::GetSetDoorAjarTime(int* pValue, bool bGet) {
    GetSetByte(m_header[TK_OFS_DOOR_AJAR_TIME], pValue, bGet);
}

// A set changes only the size and slot count in the header. The page chain is rebuilt later, by
// RecreateEventLog, once ConfirmChanges has its Yes. nUsedPages is taken off the free pages before
// the size is judged. A refused size leaves the header as it was.
bool CTKNodeSettingsMemory::GetSetEventLogSize(int* pSetting, bool bGet, int nUsedPages, int* pSmallestEE) {
    if (bGet) {
        *pSetting = m_header[TK_OFS_EVENT_LOG_SIZE];
        return true;
    }
    // SetEventLogHeader stores one slot less than the pages hold, so dividing and adding 1 gives
    // the pages back: 6 pages of E events store 6E - 1, which divides to 5 and ends as 6.
    const int setting = *pSetting;
    // The pages of the present log; an image without a log counts one as well.
    const int current = GetWord(TK_OFS_EVENT_SLOTS) / TK_EVENTS_PER_PAGE + 1;
    const int freePages = GetFreePageCount();
    int pages = 0;
    if (setting == kMaxEventLogSetting)
        pages = freePages - nUsedPages;
    else if (setting >= 0 && setting < kMaxEventLogSetting)
        pages = kEventLogPages[setting];
    // "Max" with nothing free would wrap the 16-bit slot count.
    const bool noRoomForMax = setting == kMaxEventLogSetting && pages <= 0;
    // The present log's pages count as room because a rebuild frees them first. With 10 free
    // pages, none used and a log of 6, there is room for 16: 12 pages pass, 24 are refused.
    if (noRoomForMax || freePages - nUsedPages + current < pages) {
        AfxMessageBox(QStringLiteral("Not enough memory to allocate the requested Event Log."),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    SetEventLogHeader(setting, pages);
    // Only growth lowers the caller's figure, and never raises it. Going from 6 to 12 pages with
    // 10 free leaves 4, so a figure of 8 becomes 4 and one of 3 stays.
    if (pSmallestEE && pages > current && freePages - (pages - current) < *pSmallestEE)
        *pSmallestEE = freePages - (pages - current);
    return true;
}

void CTKNodeSettingsMemory::GetEventSlotCount(int* pValue) const {
    *pValue = GetWord(TK_OFS_EVENT_SLOTS);
}

// Shares its byte with the anti-pass back time, which has the high nibble; the nibble helpers keep
// the other setting intact.
void CTKNodeSettingsMemory::GetSetIntegralRadioDirection(int* pValue, bool bGet) {
    GetSetLowNibble(m_header[TK_OFS_RADIO_ANTI_PASSBACK], bGet ? 0 : *pValue, pValue, bGet);
}

void CTKNodeSettingsMemory::GetSetAntiPassBackTime(int* pValue, bool bGet) {
    GetSetHighNibble(m_header[TK_OFS_RADIO_ANTI_PASSBACK], bGet ? 0 : *pValue, pValue, bGet);
}

// A set does nothing: the code describes the memory of the image and is not a setting to edit.
void CTKNodeSettingsMemory::GetMemorySizeCode(int* pValue, bool bGet) const {
    if (bGet)
        *pValue = m_header[TK_OFS_SIZE_CODE];
}

bool CTKNodeSettingsMemory::GetSetProgrammingPassword(QString* pText, bool bGet) {
    return GetSetRightAligned(TK_OFS_PROGRAMMING_PASSWORD, TK_CONTROLLER_PASSWORD_SIZE,
                              "Programming Password can only be up to 8 characters long", pText, bGet);
}

bool CTKNodeSettingsMemory::GetSetRemoteAccessPassword(QString* pText, bool bGet) {
    return GetSetRightAligned(TK_OFS_REMOTE_ACCESS_PASSWORD, TK_CONTROLLER_PASSWORD_SIZE,
                              "Remote Access Password can only be up to 8 characters long", pText, bGet);
}

void CTKNodeSettingsMemory::GetSetRS232Settings(uint8_t* pRecord, bool bGet) {
    if (bGet)
        std::memcpy(pRecord, m_header.data() + TK_OFS_RS232, TK_RS232_SIZE);
    else
        std::memcpy(m_header.data() + TK_OFS_RS232, pRecord, TK_RS232_SIZE);
}

// Touches only byte 1 of the record, so the caller's other bytes are neither read nor filled, but
// pRecord must reach at least two bytes.
void CTKNodeSettingsMemory::GetSetRS232Device(uint8_t* pRecord, bool bGet) {
    if (bGet)
        pRecord[1] = m_header[TK_OFS_RS232 + 1];
    else
        m_header[TK_OFS_RS232 + 1] = pRecord[1];
}

// The mode is held as one bit of the top three, or none for mode 0. An invalid relay leaves both
// the value and the header untouched.
void CTKNodeSettingsMemory::GetSetRelayTimingMode(int* pValue, int r, bool bGet) {
    if (!ValidRelay(r))
        return;
    uint8_t& mode = m_header[RelayOffset(r)];
    if (bGet) {
        switch (mode & 0xE0) {
        case 0x00:
            *pValue = 0;
            break;
        case 0x80:
            *pValue = 1;
            break;
        case 0x40:
            *pValue = 2;
            break;
        case 0x20:
            *pValue = 3;
            break;
        default:
            break; // two or three bits: no mode the program knows; the caller's value stays
        }
        return;
    }
    // The low five bits are not part of the mode and survive. Mode 2 on 0x9F gives 0x1F, then
    // 0x5F. A value other than 1, 2 or 3 is stored as mode 0.
    mode &= 0x1F;
    if (*pValue == 1)
        mode |= 0x80;
    else if (*pValue == 2)
        mode |= 0x40;
    else if (*pValue == 3)
        mode |= 0x20;
}

// The digit is the high nibble of the relay's byte 1, the operation the low one. The local int
// bridges the 16-bit value and the int the helper works on; after a set the caller gets its own
// value back.
void CTKNodeSettingsMemory::GetSetRelayTelephoneDigit(uint16_t* pValue, int r, bool bGet) {
    if (!ValidRelay(r))
        return;
    int value = *pValue;
    GetSetHighNibble(m_header[RelayOffset(r) + 1], value, &value, bGet);
    *pValue = uint16_t(value);
}

void CTKNodeSettingsMemory::GetSetRelayOperation(int* pValue, int r, bool bGet) {
    if (!ValidRelay(r))
        return;
    GetSetLowNibble(m_header[RelayOffset(r) + 1], bGet ? 0 : *pValue, pValue, bGet);
}

// Unlike the nibble fields beside it this is a full word in bytes 2 and 3, so the whole range 0 to
// 65535 is kept.
void CTKNodeSettingsMemory::GetSetRelayActivationTime(uint16_t* pValue, int r, bool bGet) {
    if (!ValidRelay(r))
        return;
    if (bGet)
        *pValue = GetWord(RelayOffset(r) + 2);
    else
        SetWord(RelayOffset(r) + 2, *pValue);
}

// Four zones share bytes 6 and 7, the even j in the high nibble. j = 3 is the low nibble of byte
// 7. Values above 15 lose their upper bits.
void CTKNodeSettingsMemory::GetSetRelayTimeZone(uint16_t* pValue, int r, int j, bool bGet) {
    if (!ValidRelay(r) || j < 0 || j > 3)
        return;
    uint8_t& field = m_header[RelayOffset(r) + 6 + j / 2];
    int value = *pValue;
    if (j % 2 == 0)
        GetSetHighNibble(field, value, &value, bGet);
    else
        GetSetLowNibble(field, value, &value, bGet);
    *pValue = uint16_t(value);
}

// Copies the whole record, so pRecord must have room for TK_TRANSMITTER_SIZE bytes in both
// directions.
void CTKNodeSettingsMemory::GetSetObstacleTransmitter(uint8_t* pRecord, int i, bool bGet) {
    if (i < 0 || i >= TK_OBSTACLE_COUNT)
        return;
    uint8_t* field = m_header.data() + TK_OFS_OBSTACLE_TRANSMITTERS + TK_TRANSMITTER_SIZE * i;
    if (bGet)
        std::memcpy(pRecord, field, TK_TRANSMITTER_SIZE);
    else
        std::memcpy(field, pRecord, TK_TRANSMITTER_SIZE);
}

void CTKNodeSettingsMemory::GetSetNetworkAddress(int* pValue, bool bGet) {
    if (bGet) {
        *pValue = m_header[TK_OFS_NETWORK_ADDRESS];
    } else {
        // Both bytes get the same address, so the exchange made when the header is stored or
        // loaded does not alter it.
        m_header[TK_OFS_NETWORK_ADDRESS_COPY] = uint8_t(*pValue);
        m_header[TK_OFS_NETWORK_ADDRESS] = uint8_t(*pValue);
    }
}

// A get drops the padding, whether blanks or zeros, from the end only: "Lobby" followed by blanks
// comes back as five characters, and a blank field as an empty text. The offset is not checked
// here; the callers check their index first.
void CTKNodeSettingsMemory::GetSetTextField(int offset, QString* pText, bool bGet) {
    if (!bGet) {
        SetText(offset, *pText, TK_TEXT_WIDTH); // cut to the field and blank-padded
        return;
    }
    int length = TK_TEXT_WIDTH;
    while (length > 0 && (m_header[offset + length - 1] == ' ' || m_header[offset + length - 1] == 0))
        --length;
    *pText = FromCp1252(reinterpret_cast<const char*>(m_header.data() + offset), length);
}

void CTKNodeSettingsMemory::GetSetRemoteDeviceName(QString* pText, int d, bool bGet) {
    if (d < 0 || d >= TK_REMOTE_DEVICE_COUNT)
        return;
    GetSetTextField(TK_OFS_REMOTE_DEVICES + TK_REMOTE_DEVICE_SIZE * d + TK_REMOTE_DEVICE_NAME, pText, bGet);
}

void CTKNodeSettingsMemory::GetSetName(QString* pText, int i, bool bGet) {
    if (i < 0 || i >= TK_NAME_COUNT)
        return;
    GetSetTextField(TK_OFS_NAMES + TK_TEXT_WIDTH * i, pText, bGet);
}

// Makes the same replacement as a load does, for a header whose second string is still the old one
// in memory. The comparison covers the padded field, so a string the operator extended is left
// alone.
void CTKNodeSettingsMemory::UpgradeModemString2() {
    const int offset = TK_OFS_MODEM_STRINGS + TK_TEXT_WIDTH;
    const QByteArray obsolete = FixedCp1252(QString::fromLatin1(TK_OBSOLETE_MODEM_STRING_2), TK_TEXT_WIDTH);
    if (std::memcmp(m_header.data() + offset, obsolete.constData(), TK_TEXT_WIDTH) == 0)
        SetText(offset, QString::fromLatin1(TK_MODEM_STRINGS[1]), TK_TEXT_WIDTH);
}

void CTKNodeSettingsMemory::GetSetModemString(QString* pText, int i, bool bGet) {
    if (i < 0 || i >= TK_MODEM_STRING_COUNT)
        return;
    // Runs for a get as well, so reading string 2 can change m_header. The saved copy is not
    // touched, and ConfirmChanges then sees the string as changed.
    if (i == 1)
        UpgradeModemString2();
    GetSetTextField(TK_OFS_MODEM_STRINGS + TK_TEXT_WIDTH * i, pText, bGet);
}

// Each door is a bit chosen by mask. The bit is cleared first and set again only for a nonzero
// value: with doors 0x05 and mask 0x04, a value of 0 leaves 0x01. The other doors keep their bits.
void CTKNodeSettingsMemory::GetSetPriorityAccessDoor(int* pValue, uint8_t mask, bool bGet) {
    uint8_t& doors = m_header[TK_OFS_PRIORITY_DOORS];
    if (bGet) {
        *pValue = (doors & mask) ? 1 : 0;
        return;
    }
    doors &= uint8_t(~mask);
    if (*pValue)
        doors |= mask;
}

// For "Max" the answer depends on the slot count now in the header, so the count must be set
// before this is called and must not be reset in between.
int CTKNodeSettingsMemory::EventLogPages(int setting) const {
    if (setting >= 0 && setting < kMaxEventLogSetting)
        return kEventLogPages[setting];
    if (setting == kMaxEventLogSetting) {
        // "Max" was sized when it was chosen: the slot count says how many pages it covers.
        const int slotCount = GetWord(TK_OFS_EVENT_SLOTS);
        return slotCount ? (slotCount + 1) / TK_EVENTS_PER_PAGE : 0;
    }
    return 0;
}

// Size and slot count are written together because the controller relies on both describing the
// same log. The count is one less than the pages hold; without pages it is 0, not -1.
void CTKNodeSettingsMemory::SetEventLogHeader(int setting, int pages) {
    m_header[TK_OFS_EVENT_LOG_SIZE] = uint8_t(setting);
    SetWord(TK_OFS_EVENT_SLOTS, pages > 0 ? uint16_t(pages * TK_EVENTS_PER_PAGE - 1) : 0);
}

// The header in memory names the log: after a rebuild that has not been saved yet, the file's
// header still names the previous one.
void CTKNodeSettingsMemory::FreeEventLog() {
    TruncateEventLog(0);
}

// Appends to whatever chain exists, so RecreateEventLog frees the old log first. Setting 0
// succeeds without a page. The free pages are checked before the first append, and a failure on
// the way takes back the pages already added.
bool CTKNodeSettingsMemory::AllocateEventLog(int setting) {
    if (setting == 0)
        return true;
    if (setting < 0 || setting > kMaxEventLogSetting)
        return false;
    const int pages = EventLogPages(setting);
    if (pages == 0 || pages > GetFreePageCount())
        return false;

    // The length to cut back to if an append fails, so that only pages added here are freed.
    const int before = GetChainPageCount(TK_CHAIN_EVENT_LOG);
    for (int n = 0; n < pages; ++n) {
        bool ok = AppendPage(TK_CHAIN_EVENT_LOG);
        if (ok && n == 0) {
            // The controller finds the start of an empty log by this mark.
            const uint8_t mark = 0xFF;
            // Only the first page gets the mark. The position is moved back onto it after the
            // write.
            ok = WriteBytes(&mark, 1) && Seek(Position() - 1);
        }
        if (!ok) {
            // A half-built log would not match the slot count in the header, so the pages added so
            // far go back to the free ones.
            TruncateEventLog(before);
            return false;
        }
    }
    return true;
}

// Keeps the first keep pages of the log and frees the rest; 0 frees the whole log. The positions
// are gathered before any page is freed, so the walk never follows a link out of a freed page. It
// stops at one entry more than the image has pages.
void CTKNodeSettingsMemory::TruncateEventLog(int keep) {
    // Walk the chain as the header in memory names it; a damaged chain cannot loop for ever.
    std::vector<qint64> pages;
    if (SeekChainHead(TK_CHAIN_EVENT_LOG)) {
        do
            pages.push_back(Position());
        while (int(pages.size()) <= GetTotalPages() && NextPage());
    }
    for (size_t n = size_t(keep); n < pages.size(); ++n) {
        if (Seek(pages[n]))
            FreePage();
    }
    uint8_t* head = m_header.data() + kEventLogHead;
    // The chain may be shorter than keep; the head must then state the pages really there.
    const size_t kept = std::min(size_t(keep), pages.size());
    if (kept == 0) {
        std::memset(head, 0, TK_CHAIN_HEAD_SIZE);
        return;
    }
    // The rest of the head still fits, as the first page is the same. The two zero bytes at the
    // last kept page end the chain there, so that it no longer leads into freed pages.
    head[TK_HEAD_PAGE_COUNT] = uint8_t(kept);
    const uint8_t end[2] = {0, 0};
    if (Seek(pages[kept - 1]))
        WriteBytes(end, sizeof end);
}

// Expects the header to hold the new size and slot count already, as GetSetEventLogSize leaves
// them. The old chain is freed only after the new size is known to fit; then the new one is built.
bool CTKNodeSettingsMemory::RecreateEventLog(int setting) {
    // Decide before the old log is freed: a refused size keeps the log the controller has.
    const bool valid = setting >= 0 && setting <= kMaxEventLogSetting;
    const int pages = valid ? EventLogPages(setting) : 0;
    // The old log's pages count as room since they are freed first. With 3 free and a log of 12
    // there are 15: 12 pages fit, 24 do not.
    const int room = GetFreePageCount() + GetChainPageCount(TK_CHAIN_EVENT_LOG);
    if (!valid || (setting != 0 && (pages == 0 || pages > room))) {
        RestoreSaved(TK_OFS_EVENT_LOG_SIZE, 3);
        // A rebuild since the last save may have replaced the saved log: the header must name
        // the chain that is there, or the controller writes events outside it.
        const int present = GetChainPageCount(TK_CHAIN_EVENT_LOG);
        // Compares the log the restored header names with the one present. If the save named 6
        // pages and a later rebuild made 12, the loop finds setting 2. A chain of 10 pages matches
        // no fixed size and is named "Max" with 10 pages.
        if (EventLogPages(m_header[TK_OFS_EVENT_LOG_SIZE]) != present) {
            int named = present == 0 ? 0 : kMaxEventLogSetting;
            for (int s = 1; s < kMaxEventLogSetting; ++s) {
                if (kEventLogPages[s] == present)
                    named = s;
            }
            SetEventLogHeader(named, present);
        }
        return false;
    }
    FreeEventLog();
    if (!AllocateEventLog(setting)) {
        SetEventLogHeader(0, 0); // the old log is gone and no new one was made
        return false;
    }
    return true;
}

// Compares the header with the copy from the last load or save, group by group, and puts a
// declined group back from that copy. The event log comes first, since a Yes there also rebuilds
// its pages. The return value is 1 as soon as one change was kept. Kept changes stay in memory;
// saving the header is a separate call.
int CTKNodeSettingsMemory::ConfirmChanges(bool bAsk) {
    struct Span {
        int offset;
        int length;
    };
    int result = 0;
    // One question for fields that belong together. A difference in any span counts as a change,
    // and a No restores all of them, so the facility code's word and its extra low byte cannot
    // drift apart. With bAsk false a changed group is kept and sets the result.
    auto group = [&](std::initializer_list<Span> spans, const char* question) {
        bool changed = false;
        for (const Span& s : spans)
            changed = changed || HeaderChanged(s.offset, s.length);
        if (!changed)
            return;
        if (!bAsk || AskToSave(question)) {
            result = 1;
            return;
        }
        for (const Span& s : spans)
            RestoreSaved(s.offset, s.length);
    };
    // Two settings share byte 0x01B, one nibble each.
    auto nibble = [&](uint8_t mask, const char* question) {
        // The exclusive or leaves the bits that differ, and mask picks the setting. With 0x35 now
        // and 0x15 saved, mask 0x0F gives 0 and asks nothing, while 0xF0 gives 0x20; a No then
        // puts back 0x15 without touching the low nibble.
        uint8_t& now = m_header[TK_OFS_RADIO_ANTI_PASSBACK];
        const uint8_t saved = m_savedHeader[TK_OFS_RADIO_ANTI_PASSBACK];
        if (((now ^ saved) & mask) == 0)
            return;
        if (!bAsk || AskToSave(question)) {
            result = 1;
            return;
        }
        now = uint8_t((now & ~mask) | (saved & mask));
    };

    // The slot count belongs to the size: a new count without a new chain would let the controller
    // write beyond its log.
    if (HeaderChanged(TK_OFS_EVENT_LOG_SIZE, 3)) {
        if (AskToSave("The size of the Event Log setting has changed.\nSave the changes?")) {
            result = 1;
            // The result stays 1 when the rebuild fails: the old log may already be freed and the
            // header set to no log, a change the file's header does not have yet.
            if (!RecreateEventLog(m_header[TK_OFS_EVENT_LOG_SIZE]))
                AfxMessageBox(QStringLiteral("Error creating new Event Log"), MB_OK | MB_ICONEXCLAMATION);
        } else {
            RestoreSaved(TK_OFS_EVENT_LOG_SIZE, 3);
        }
    }
    group({{TK_OFS_ACCESS_OUT_BUTTON_OFFSET, 1}},
          "The access out button offset setting has changed.\nSave the changes?");
    group({{TK_OFS_ACCESS_OUT_FACILITY_LOW, 1}, {TK_OFS_ACCESS_OUT_FACILITY, 2}},
          "The access out facility code has changed.\nSave the changes?");
    group({{TK_OFS_ACCESS_OUT_FORMAT, 1}}, "The access out format has changed.\nSave the changes?");
    group({{TK_OFS_ACCESS_OUT_MODE, 1}}, "The access out mode has changed.\nSave the changes?");
    group({{TK_OFS_KEYPAD_STRIKES, 1}}, "The Keypad Strikes and Out has changed.\nSave the changes?");
    {
        // The two button bytes lie inside each validation group's record, so they are compared one
        // group at a time and the rest of the record is left out. One answer covers all groups.
        bool changed = false;
        for (int g = 0; g < TK_VALIDATION_GROUP_COUNT; ++g)
            changed =
                changed ||
                HeaderChanged(TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * g + TK_GROUP_BUTTONS, 2);
        if (changed) {
            if (!bAsk || AskToSave("The local button schedule settings have changed.\nSave the changes?")) {
                result = 1;
            } else {
                for (int g = 0; g < TK_VALIDATION_GROUP_COUNT; ++g)
                    RestoreSaved(TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * g + TK_GROUP_BUTTONS,
                                 2);
            }
        }
    }
    group({{TK_OFS_DOOR_AJAR_TIME, 1}}, "The door ajar time has changed.\nSave the changes?");
    nibble(0x0F, "The integral radio direction setting has changed.\nSave the changes?");
    nibble(0xF0, "The anti-pass back time has changed.\nSave the changes?");
    group({{TK_OFS_PROGRAMMING_PASSWORD, TK_CONTROLLER_PASSWORD_SIZE}},
          "The programming password for this TK/II has changed.\nSave the changes?");
    group({{TK_OFS_REMOTE_ACCESS_PASSWORD, TK_CONTROLLER_PASSWORD_SIZE}},
          "The remote access password for this TK/II has changed.\nSave the changes?");
    // Only the device byte takes part in this question, not the other bytes of the port's record.
    group({{TK_OFS_RS232 + 1, 1}},
          "The type of device assigned to the RS232 port has changed.\nSave the changes?");
    // Each changed relay is asked about until one is kept.
    for (int r = 0; r < TK_RELAY_COUNT; ++r) {
        // With relays A and C changed, a No for A restores A and then asks about C. A Yes for A
        // ends the loop, and C's change is kept without a question of its own.
        if (!HeaderChanged(RelayOffset(r), TK_RELAY_SIZE))
            continue;
        if (!bAsk || AskToSave("The relay settings have changed.\nSave the changes?")) {
            result = 1;
            break;
        }
        RestoreSaved(RelayOffset(r), TK_RELAY_SIZE);
    }
    group({{TK_OFS_OBSTACLE_TRANSMITTERS, TK_TRANSMITTER_SIZE * TK_OBSTACLE_COUNT}},
          "The Obstacle transmitter setting has changed.\nSave the changes?");
    group({{TK_OFS_REMOTE_DEVICES, TK_REMOTE_DEVICE_SIZE * TK_REMOTE_DEVICE_COUNT}},
          "The remote device settings have changed.\nSave changes?");
    group({{TK_OFS_DOOR_SCHEDULES, TK_DOOR_SCHEDULE_COUNT}},
          "The Door Schedules have changed\nSave changes?");
    // Indexed by name number, so the table needs an entry for each of the TK_NAME_COUNT names, in
    // field order. A null entry marks a name that raises no question.
    const char* const nameQuestions[] = {
        "The name for the installation has changed.\nSave the changes?",
        "The name for this TK/II has changed.\nSave the changes?",
        nullptr,
        nullptr,
        "The name for channel A has changed.\nSave the changes?",
        "The name for channel B has changed.\nSave the changes?",
        "The name for channel C has changed.\nSave the changes?",
        "The name for channel D has changed.\nSave the changes?",
    };
    for (int n = 0; n < TK_NAME_COUNT; ++n) {
        if (nameQuestions[n])
            group({{TK_OFS_NAMES + TK_TEXT_WIDTH * n, TK_TEXT_WIDTH}}, nameQuestions[n]);
    }
    // The three strings lie one after another, TK_TEXT_WIDTH bytes each. They are separate groups
    // so that one can be kept while another is put back.
    group({{TK_OFS_MODEM_STRINGS, TK_TEXT_WIDTH}}, "Modem init string 1 has changed.\nSave the changes?");
    group({{TK_OFS_MODEM_STRINGS + TK_TEXT_WIDTH, TK_TEXT_WIDTH}},
          "Modem init string 2 has changed.\nSave the changes?");
    group({{TK_OFS_MODEM_STRINGS + 2 * TK_TEXT_WIDTH, TK_TEXT_WIDTH}},
          "Modem termination string has changed.\nSave the changes?");
    // All doors share this byte, so a No puts back every door at once.
    group({{TK_OFS_PRIORITY_DOORS, 1}},
          "The door assignment to the Priority Access has changed.\nSave the changes?");
    return result;
}
