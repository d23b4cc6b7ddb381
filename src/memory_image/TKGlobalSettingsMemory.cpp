// Reads and writes the installation-wide fields of the global settings header, asks before a
// change is kept, and copies the fields into a controller image.

#include "memory_image/TKGlobalSettingsMemory.h"

#include "database/OptionLists.h"
#include "platform/Codec1252.h"
#include "platform/MessageBox.h"

#include <QDate>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A run of header bytes. ConfirmChanges compares and restores settings as lists of these runs, so
// one question can cover bytes that do not lie next to each other.
struct Span {
    int offset;
    int length;
};

// Serves both directions: bGet true loads the header byte into *pValue, false stores it. Storing
// keeps only the low 8 bits, so 300 would be written as 44; callers that need a range must check
// it first.
void GetSetByte(CTKMemory& image, int offset, int* pValue, bool bGet) {
    if (bGet)
        *pValue = image.m_header[offset];
    else
        image.m_header[offset] = uint8_t(*pValue);
}

// Moves raw bytes with no check of its own. The caller must have validated the record index, and
// pRecord must have room for length bytes in either direction.
void CopyRecord(CTKMemory& image, int offset, int length, uint8_t* pRecord, bool bGet) {
    if (bGet)
        std::memcpy(pRecord, &image.m_header[offset], length);
    else
        std::memcpy(&image.m_header[offset], pRecord, length);
}

// The button schedule lives in bytes 6-7 of each of the 16 validation groups.
std::vector<Span> ButtonScheduleSpans() {
    // One two-byte run per group, 8 bytes apart: group 0 gives 0x3F6 and group 15 gives 0x46E. The
    // six bytes before each run belong to the group's other settings and are left out.
    std::vector<Span> spans;
    for (int g = 0; g < TK_VALIDATION_GROUP_COUNT; ++g)
        spans.push_back({TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * g + TK_GROUP_BUTTONS, 2});
    return spans;
}

// Turns the stored year code into a full year. Codes 1-9 give 1991-1999 and codes 10-99 give
// 2000-2089; for example 5 becomes 95 and then 1995, while 24 becomes 14 and then 2014. Code 0
// means an unused entry and is filtered out by the caller.
int YearOfCode(int code) {
    int yy = code < 10 ? code + 90 : code - 10;
    return yy < 90 ? 2000 + yy : 1900 + yy;
}
} // namespace

CTKGlobalSettingsMemory::~CTKGlobalSettingsMemory() = default;

void CTKGlobalSettingsMemory::GetSetTransmitterFacilityCode(int* pValue, bool bGet) {
    GetSetByte(*this, TK_OFS_TRANSMITTER_FACILITY, pValue, bGet);
}

// The code is stored high byte first: 1234 is written as 4 and 210, and read back as 4 * 256 +
// 210. Bits above the low 16 are dropped on writing.
void CTKGlobalSettingsMemory::GetSetSiteCode(int* pValue, bool bGet) {
    if (bGet) {
        *pValue = m_header[TK_OFS_SITE_CODE] * 256 + m_header[TK_OFS_SITE_CODE + 1];
    } else {
        m_header[TK_OFS_SITE_CODE] = uint8_t(*pValue >> 8);
        m_header[TK_OFS_SITE_CODE + 1] = uint8_t(*pValue & 0xFF);
    }
}

// The flag is bit 6 of the system setup byte. Writing keeps bit 7 and sets bits 0-5 to 0, so this
// is not a pure single-bit update. Reading yields exactly 0 or 1.
void CTKGlobalSettingsMemory::GetSetDirectoryStartsMiddle(int* pValue, bool bGet) {
    uint8_t& setup = m_header[TK_OFS_SYSTEM_SETUP];
    if (bGet)
        *pValue = (setup & 0x40) ? 1 : 0;
    else
        setup = uint8_t((setup & 0x80) | (*pValue ? 0x40 : 0));
}

// n counts from 1, unlike the zero-based indexes of the record accessors below. An n outside 1-4
// does nothing, which on a read leaves *pValue as the caller set it.
void CTKGlobalSettingsMemory::GetSetCardFacilityCode(int* pValue, int n, bool bGet) {
    if (n < 1 || n > TK_CARD_FACILITY_CODE_COUNT)
        return;
    GetSetByte(*this, TK_OFS_CARD_FACILITY_CODES + n - 1, pValue, bGet);
}

void CTKGlobalSettingsMemory::GetSetTalkTime(int* pValue, bool bGet) {
    GetSetByte(*this, TK_OFS_TALK_TIME, pValue, bGet);
}

void CTKGlobalSettingsMemory::GetSetDirectoryCodeLength(int* pValue, bool bGet) {
    GetSetByte(*this, TK_OFS_DIRECTORY_CODE_LENGTH, pValue, bGet);
}

void CTKGlobalSettingsMemory::GetSetPbxDialingDigit(int* pValue, bool bGet) {
    GetSetByte(*this, TK_OFS_PBX_DIGIT, pValue, bGet);
}

void CTKGlobalSettingsMemory::GetSetPostKey(int* pValue, bool bGet) {
    GetSetByte(*this, TK_OFS_POSTAL_KEY_CHANNEL, pValue, bGet);
}

void CTKGlobalSettingsMemory::GetSetDisplayBrightness(int* pValue, bool bGet) {
    GetSetByte(*this, TK_OFS_DISPLAY_BRIGHTNESS, pValue, bGet);
}

// Uses only the first four bytes of the 32-byte downlight area, the on time and then the off time.
// Change detection and copying into a controller image work on all 32 bytes.
void CTKGlobalSettingsMemory::GetSetDownlightTime(uint16_t* pOn, uint16_t* pOff, bool bGet) {
    if (bGet) {
        *pOn = GetWord(TK_OFS_DOWNLIGHT_TIMES);
        *pOff = GetWord(TK_OFS_DOWNLIGHT_TIMES + 2);
    } else {
        SetWord(TK_OFS_DOWNLIGHT_TIMES, *pOn);
        SetWord(TK_OFS_DOWNLIGHT_TIMES + 2, *pOff);
    }
}

// pRecord must hold a whole 32-byte record. An index outside 0-7 is ignored, so on a read the
// buffer then keeps its earlier content.
void CTKGlobalSettingsMemory::GetSetBrightfobTransmitter(uint8_t* pRecord, int i, bool bGet) {
    if (i < 0 || i >= TK_BRIGHTFOB_COUNT)
        return;
    CopyRecord(*this, TK_OFS_BRIGHTFOB_TRANSMITTERS + TK_TRANSMITTER_SIZE * i, TK_TRANSMITTER_SIZE, pRecord,
               bGet);
}

// Writing keeps only the low four bits of the value, whereas reading returns the stored byte
// unmasked.
void CTKGlobalSettingsMemory::GetSetDoorSchedule(uint8_t* pValue, int i, bool bGet) {
    if (i < 0 || i >= TK_DOOR_SCHEDULE_COUNT)
        return;
    if (bGet)
        *pValue = m_header[TK_OFS_DOOR_SCHEDULES + i];
    else
        m_header[TK_OFS_DOOR_SCHEDULES + i] = *pValue & 0x0F;
}

// The two bytes are month and day, in that order; FormatHoliday relies on it.
void CTKGlobalSettingsMemory::GetSetHoliday(uint8_t* pRecord, int i, bool bGet) {
    if (i < 0 || i >= TK_HOLIDAY_COUNT)
        return;
    CopyRecord(*this, TK_OFS_HOLIDAYS + TK_HOLIDAY_SIZE * i, TK_HOLIDAY_SIZE, pRecord, bGet);
}

// The three bytes are month, day and the year code that YearOfCode decodes, not a plain year.
void CTKGlobalSettingsMemory::GetSetExpiringHoliday(uint8_t* pRecord, int i, bool bGet) {
    if (i < 0 || i >= TK_HOLIDAY_COUNT)
        return;
    CopyRecord(*this, TK_OFS_EXPIRING_HOLIDAYS + TK_EXPIRING_HOLIDAY_SIZE * i, TK_EXPIRING_HOLIDAY_SIZE,
               pRecord, bGet);
}

bool CTKGlobalSettingsMemory::GetSetPriorityAccessPassword(QString* pText, bool bGet) {
    return GetSetRightAligned(TK_OFS_PRIORITY_PASSWORD, TK_PRIORITY_PASSWORD_SIZE,
                              "Priority Access password can only be up to 6 characters long.", pText, bGet);
}

// Returns an empty string for a bad index and for an unused slot, which is one whose month or day
// is 0. Months are stored from 1 but the name list starts at 0, hence month - 1. Without a year,
// the day is not checked against the month.
QString CTKGlobalSettingsMemory::FormatHoliday(int i) const {
    if (i < 0 || i >= TK_HOLIDAY_COUNT)
        return QString();
    int month = m_header[TK_OFS_HOLIDAYS + TK_HOLIDAY_SIZE * i];
    int day = m_header[TK_OFS_HOLIDAYS + TK_HOLIDAY_SIZE * i + 1];
    if (month == 0 || day == 0)
        return QString();
    return QString::asprintf("%s, %d", qPrintable(strMonths.Text(month - 1)), day);
}

// A zero in any of the three bytes marks the slot as unused and gives an empty string. Otherwise
// the date must exist in the decoded year, so 30 February yields the "Invalid" text. That check
// has to come before the weekday lookup, because QDate reports weekday 0 for an invalid date and
// it would pass for Sunday.
QString CTKGlobalSettingsMemory::FormatExpiringHoliday(int i) const {
    if (i < 0 || i >= TK_HOLIDAY_COUNT)
        return QString();
    const uint8_t* entry = &m_header[TK_OFS_EXPIRING_HOLIDAYS + TK_EXPIRING_HOLIDAY_SIZE * i];
    int month = entry[0];
    int day = entry[1];
    int code = entry[2];
    if (month == 0 || day == 0 || code == 0)
        return QString();
    int year = YearOfCode(code);
    QDate date(year, month, day);
    if (!date.isValid())
        return QStringLiteral("Invalid - Please Delete");
    // QDate counts Monday as 1 and Sunday as 7; the list starts with Sunday.
    return QString::asprintf("%s, %s, %d, %d", qPrintable(strDays.Text(date.dayOfWeek() % 7)),
                             qPrintable(strMonths.Text(month - 1)), day, year);
}

// Walks the setting groups in table order and asks once for each changed one. Returns 1 if at
// least one change was accepted, and 0 if nothing changed or every change was declined and
// restored. With bAsk false it only detects: the first difference returns 1, with no question and
// nothing restored.
int CTKGlobalSettingsMemory::ConfirmChanges(bool bAsk) {
    struct Group {
        std::vector<Span> spans;
        const char* question;
        // Bytes put back together with a declined group but not compared themselves, so a
        // difference in them alone raises no question. The button schedule uses this to keep the
        // four default buttons in step with it.
        std::vector<Span> alsoRestore;
    };
    // Order matters for the validation groups, whose span includes the button schedule bytes.
    // Declining that question restores those bytes too, so the later button question finds no
    // difference there; accepting it still leads to the button question if bytes 6-7 changed.
    const Group groups[] = {
        {{{TK_OFS_TRANSMITTER_FACILITY, 1}},
         "The transmitter facility code has changed.\nSave the changes?",
         {}},
        {{{TK_OFS_SITE_CODE, 2}}, "The system site code has changed.\nSave the changes?", {}},
        {{{TK_OFS_SYSTEM_SETUP, 1}}, "The system setup has changed.\nSave the changes?", {}},
        {{{TK_OFS_CARD_FACILITY_CODES, TK_CARD_FACILITY_CODE_COUNT}},
         "The card reader facility code settings has changed.\nSave the changes?",
         {}},
        {{{TK_OFS_DIRECTORY_CODE_LENGTH, 1}},
         "The directory code length has changed.\nSave the changes?",
         {}},
        {{{TK_OFS_PBX_DIGIT, 1}}, "The pbx dialing digit has changed.\nSave the changes?", {}},
        {{{TK_OFS_TALK_TIME, 1}}, "The Talk Time has changed.\nSave the changes?", {}},
        {{{TK_OFS_POSTAL_KEY_CHANNEL, 1}}, "The post key setting has changed.\nSave the changes?", {}},
        {{{TK_OFS_DISPLAY_BRIGHTNESS, 1}},
         "The Veltor Access display brightness has changed.\nSave the changes?",
         {}},
        {{{TK_OFS_DOWNLIGHT_TIMES, TK_DOWNLIGHT_SIZE}},
         "The Downlight On/Off time has changed.\nSave the changes?",
         {}},
        {{{TK_OFS_BRIGHTFOB_TRANSMITTERS, TK_TRANSMITTER_SIZE * TK_BRIGHTFOB_COUNT}},
         "The Brightfob setting has changed.\nSave the changes?",
         {}},
        {{{TK_OFS_VALIDATION_GROUPS, TK_VALIDATION_GROUP_SIZE * TK_VALIDATION_GROUP_COUNT}},
         "The validation group settings have changed.\nSave the changes?",
         {}},
        {ButtonScheduleSpans(),
         "The global button schedule settings has changed.\nSave the changes?",
         {{TK_OFS_DEFAULT_BUTTONS, 4}}},
        {{{TK_OFS_HOLIDAYS, TK_HOLIDAY_SIZE * TK_HOLIDAY_COUNT}},
         "The holiday settings has changed.\nSave the changes?",
         {}},
        {{{TK_OFS_TIME_ZONES, TK_TIME_ZONE_SIZE * TK_TIME_ZONE_COUNT}},
         "The timer zone settings has changed.\nSave the changes?",
         {}},
        {{{TK_OFS_EXPIRING_HOLIDAYS, TK_EXPIRING_HOLIDAY_SIZE * TK_HOLIDAY_COUNT}},
         "The Expiring Holiday settings have changed.\nSave the changes?",
         {}},
        {{{TK_OFS_PRIORITY_PASSWORD, TK_PRIORITY_PASSWORD_SIZE}},
         "The Priority Access password has changed.\nSave the changes?",
         {}},
    };
    constexpr int kLastGroup = int(std::size(groups)) - 1;

    int result = 0;
    for (int n = 0; n <= kLastGroup; ++n) {
        const Group& group = groups[n];
        bool changed = std::any_of(group.spans.begin(), group.spans.end(),
                                   [this](const Span& s) { return HeaderChanged(s.offset, s.length); });
        if (!changed)
            continue;
        if (!bAsk)
            return 1;
        if (AfxMessageBox(QString::fromLatin1(group.question), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // Once set, the result stays 1 even if later groups are declined.
            result = 1;
            if (n == kLastGroup)
                return 1;
        } else {
            // All runs of the group are restored, not just those that differ, so a declined group
            // returns to its saved state as a whole.
            for (const Span& s : group.spans)
                RestoreSaved(s.offset, s.length);
            for (const Span& s : group.alsoRestore)
                RestoreSaved(s.offset, s.length);
        }
    }
    return result;
}

// Returns false, with the image untouched, if the global settings cannot be opened. Otherwise it
// changes only the header in memory; nothing here writes the image to its file.
bool CopyGlobalSettings(CTKMemory& image, const QString& globalSettingsPath,
                        bool bOverwriteGlobalButtonSchedule, const QString& installationName) {
    CTKGlobalSettingsMemory global;
    if (!global.OpenImage(globalSettingsPath, false, 0, 0, nullptr))
        return false;
    const mmStruct& from = global.m_header;
    mmStruct& to = image.m_header;
    // Source and destination use the same offset, as both headers share one byte map.
    auto copy = [&](int offset, int length) {
        std::copy_n(from.begin() + offset, length, to.begin() + offset);
    };
    copy(TK_OFS_TRANSMITTER_FACILITY, 4); // transmitter facility, site code, system setup
    copy(TK_OFS_CARD_FACILITY_CODES, TK_CARD_FACILITY_CODE_COUNT);
    copy(TK_OFS_TALK_TIME, 1);
    copy(TK_OFS_DIRECTORY_CODE_LENGTH, 3); // code length, PBX digit, postal key channel
    copy(TK_OFS_DISPLAY_BRIGHTNESS, 1);
    copy(TK_OFS_DOWNLIGHT_TIMES, TK_DOWNLIGHT_SIZE);
    copy(TK_OFS_BRIGHTFOB_TRANSMITTERS, TK_TRANSMITTER_SIZE * TK_BRIGHTFOB_COUNT);
    // A single run of 368 bytes: 48 for the holidays and 320 for the time zones that directly
    // follow them.
    copy(TK_OFS_HOLIDAYS, TK_OFS_TIME_ZONES + TK_TIME_ZONE_SIZE * TK_TIME_ZONE_COUNT - TK_OFS_HOLIDAYS);
    // Covers 72 bytes of expiring holidays and the 6-byte priority password, stopping just before
    // the priority doors byte, which the image keeps.
    copy(TK_OFS_EXPIRING_HOLIDAYS, TK_OFS_PRIORITY_DOORS - TK_OFS_EXPIRING_HOLIDAYS);

    // The default buttons follow the schedule of validation group 0.
    const int group0Buttons = TK_OFS_VALIDATION_GROUPS + TK_GROUP_BUTTONS;
    // Each schedule byte packs two channels, the high half first: bytes 0x12 and 0x34 give
    // channels A-D the values 1, 2, 3 and 4.
    to[TK_OFS_DEFAULT_BUTTONS + 0] = from[group0Buttons] >> 4;
    to[TK_OFS_DEFAULT_BUTTONS + 1] = from[group0Buttons] & 0x0F;
    to[TK_OFS_DEFAULT_BUTTONS + 2] = from[group0Buttons + 1] >> 4;
    to[TK_OFS_DEFAULT_BUTTONS + 3] = from[group0Buttons + 1] & 0x0F;

    for (int g = 0; g < TK_VALIDATION_GROUP_COUNT; ++g) {
        const int group = TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * g;
        // With the flag set, only bytes 0-5 of each group are copied and the image keeps its own
        // button schedule in bytes 6-7. With it clear, all 8 bytes come from the global settings.
        copy(group, bOverwriteGlobalButtonSchedule ? TK_GROUP_BUTTONS : TK_VALIDATION_GROUP_SIZE);
    }

    // The installation name comes from the argument, not from the global settings header. It is
    // brought to the field's fixed width first because the copy below always reads 24 bytes.
    QByteArray name = FixedCp1252(installationName, TK_TEXT_WIDTH);
    std::copy_n(name.constData(), TK_TEXT_WIDTH,
                to.begin() + TK_OFS_NAMES + TK_TEXT_WIDTH * TK_NAME_INSTALLATION);
    return true;
}

uint8_t GetDefaultButton(const CTKMemory& image, int channel) {
    const int buttons = TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE * 1 + TK_GROUP_BUTTONS;
    // Channels count from 1 here, and each takes half a byte, the high half first. Any other
    // channel number gives 0.
    switch (channel) {
    case 1:
        return image.m_header[buttons] >> 4;
    case 2:
        return image.m_header[buttons] & 0x0F;
    case 3:
        return image.m_header[buttons + 1] >> 4;
    case 4:
        return image.m_header[buttons + 1] & 0x0F;
    default:
        return 0;
    }
}
