// Live controller events: what each kind of real-time report reads from its bytes, the texts it
// forms and the rows it looks up. Media are searched with bound values only; the bytes of a
// report never become text of a query.

#include "database/ControllerEvent.h"

#include "database/EventHost.h"
#include "database/GlobalRecordsets.h"
#include "platform/Clock.h"

#include <algorithm>
#include <ctime>

// The counts follow the highest byte each kind uses: a priority access report ends at bytes[3], so
// four bytes do. Door status reads up to bytes[6] and an entry code takes bytes 3 to 6, so these
// kinds, and unknown ones, need the full SIZE. A constructor that starts reading a later byte
// needs its count raised here.
size_t CEventBytes::NeededFor(uint8_t kind) {
    switch (kind) {
    case 0x11:
        return 4;
    case 0x20:
    case 0x21:
    case 0x30:
    case 0x31:
        return 6;
    default:
        return SIZE;
    }
}

std::optional<CEventBytes> CEventBytes::From(const uint8_t* bytes, size_t length) {
    // The test for three bytes must come before NeededFor, since the kind itself is read from
    // bytes[2].
    if (!bytes || length < 3 || length < NeededFor(bytes[2]))
        return std::nullopt;
    CEventBytes event;
    // A frame longer than SIZE is cut to its first SIZE bytes.
    std::copy(bytes, bytes + std::min(length, SIZE), event.m_bytes.begin());
    return event;
}

// The event carries the program's own clock time at the moment it is made, not a time from the
// report.
CControllerEvent::CControllerEvent(uint32_t dwType) : m_time(CClock::Now()), m_dwType(dwType) {}

QString CControllerEvent::GetTimeText(const char* format) const {
    const QDate date = m_time.date();
    const QTime time = m_time.time();
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    tm.tm_hour = time.hour();
    tm.tm_min = time.minute();
    tm.tm_sec = time.second();
    // Qt counts Monday as 1 to Sunday as 7, while tm wants Sunday as 0; the remainder turns 7 into
    // 0 and keeps the rest.
    tm.tm_wday = date.dayOfWeek() % 7;
    tm.tm_yday = date.dayOfYear() - 1;
    tm.tm_isdst = -1;
    char text[128];
    // strftime returns 0 when the result does not fit the buffer, and the text is then empty.
    const size_t n = std::strftime(text, sizeof text, format, &tm);
    return QString::fromLocal8Bit(text, qsizetype(n));
}

// The low byte of the type is the kind and the next byte the door state. State 168 of a door
// status gives 0x10 + 256 * 168 = 43024, which splits back into 0x10 and 168 and yields class 4.
int CControllerEvent::GetDisplayClass() const {
    switch (m_dwType & 0xFF) {
    case 0x10:
        switch ((m_dwType >> 8) & 0xFF) {
        case 2:
        case 3:
        case 4:
            return 1;
        case 9:
        case 168:
        case 201:
            return 4;
        default:
            return 0;
        }
    case 0x20:
        return 3;
    case 0x30:
        return 2;
    default:
        return 0;
    }
}

// A user ID of 0 means that nobody is named, and the node's label stands in as activator. The
// cardholder is looked up before the node, so an unknown node still keeps the activator's name but
// gets no door name. Each lookup moves a shared recordset to the row that the getters after it
// read.
CDoorEvent::CDoorEvent(uint8_t network, uint8_t node, uint8_t door, uint32_t dwType, long nUserID)
    : CControllerEvent(dwType) {
    m_ucNetwork = network;
    m_ucNode = node;
    if (nUserID != 0)
        m_strActivator =
            g_setUsers2.FindUser(nUserID) ? g_setUsers2.GetFullName() : QStringLiteral("Unknown Cardholder");
    if (!g_setTarviks2.FindTarvik(network, node))
        return;
    if (nUserID == 0)
        m_strActivator = g_setTarviks2.GetNodeLabel();
    // Doors count from 0 in the report, relay labels from 1.
    m_strDoorName = g_setTarviks2.GetRelayLabel(door + 1, true);
}

// Digits run from byte 6 down to byte 3, low nibble before high, and a nibble of 15 is filler.
// Bytes 6 and 5 of 0x21 and 0x43 with 0xFF in the other two give "1234". Nibbles 10 to 14 come out
// as the characters ':' to '>'.
QString CDoorEvent::DecodeEntryCode(const CEventBytes& bytes) {
    QString code;
    for (size_t i : {size_t(6), size_t(5), size_t(4), size_t(3)}) {
        for (int nibble : {bytes[i] & 15, bytes[i] >> 4}) {
            if (nibble != 15)
                code += QChar(char16_t(u'0' + nibble));
        }
    }
    return code;
}

namespace {

QString FacilityText(int facility, int id) {
    return QString::asprintf("Fac: %d, ID: %d", facility, id);
}

// The cardholder of a found medium row becomes the activator.
void TakeHolder(CControllerEvent& event, long nUserID) {
    // When no cardholder is found, the activator set earlier, the node's label, stays.
    if (nUserID != 0 && g_setUsers2.FindUser(nUserID))
        event.m_strActivator = g_setUsers2.GetFullName();
}

} // namespace

// The first byte holds the network in its high nibble and the node in its low one: 0x35 is network
// 3, node 5. The type is 0x20 for every medium, so all denials share display class 3.
CAccessDeniedEvent::CAccessDeniedEvent(const CEventBytes& bytes)
    : CDoorEvent(uint8_t(bytes[0] >> 4), uint8_t(bytes[0] & 15), uint8_t(bytes[3] & 3), 0x20, 0) {
    const int id = GetMediaID(bytes);
    switch (bytes[2]) {
    case 0x20:
        m_strEvent = QStringLiteral("Access Denied Transmitter");
        m_strDoor = FacilityText(bytes[3] & 15, id);
        if (g_setTransmitters.FindFirst(Crit("IDNumber") == id))
            TakeHolder(*this, g_setTransmitters.m_UserID);
        break;
    case 0x21:
        m_strEvent = QStringLiteral("Access Denied Card");
        m_strDoor = FacilityText(GetFacility(bytes), id);
        if (g_setCards.FindFirst(Crit("IDNumber") == id))
            TakeHolder(*this, g_setCards.m_UserID);
        break;
    case 0x22: {
        m_strEvent = QStringLiteral("Access Denied Entry Code");
        const QString code = DecodeEntryCode(bytes);
        m_strDoor = QStringLiteral("Code: ") + code;
        // The stored number of the code; nibbles above 9 make no code that can be stored.
        bool digits = !code.isEmpty();
        for (QChar c : code)
            digits = digits && c.isDigit();
        // The comparison is numeric, so leading zeros do not count: "0012" looks for 12. At most
        // eight digits arise, which a double holds exactly.
        if (digits && g_setEntryCodes.FindFirst(Crit("dCode") == code.toDouble()))
            TakeHolder(*this, g_setEntryCodes.m_UserID);
        break;
    }
    default:
        m_strEvent = QStringLiteral("Access Denied - Unknown media");
        break;
    }
}

// The state is packed above the kind for GetDisplayClass. The user ID comes high byte first: bytes
// 5 and 6 of 1 and 44 make 300.
CDoorStatusEvent::CDoorStatusEvent(const CEventBytes& bytes)
    : CDoorEvent(uint8_t(bytes[0] >> 4), uint8_t(bytes[0] & 15), uint8_t(bytes[3] & 3),
                 uint32_t(bytes[2] + 256 * bytes[4]), long(bytes[5]) * 256 + bytes[6]) {
    m_ucDoor = bytes[3] & 3;
    m_ucState = bytes[4];
    m_strDoor = m_strDoorName;
    switch (m_ucState) {
    case 0:
        m_strEvent = QStringLiteral("Deactivated");
        break;
    case 1:
        m_strEvent = QStringLiteral("Open");
        break;
    case 2:
        m_strEvent = QStringLiteral("Force Alarm");
        break;
    case 3:
        m_strEvent = QStringLiteral("Force Alarm, Open");
        break;
    case 4:
        m_strEvent = QStringLiteral("Alarm");
        break;
    case 9:
    case 201:
        m_strEvent = QStringLiteral("Time Zone Timing, Open");
        break;
    case 128:
        m_strEvent = QStringLiteral("Lock");
        break;
    case 160:
        m_strEvent = QStringLiteral("Lock Closed");
        break;
    case 168:
        m_strEvent = QStringLiteral("Time Zone Timing, Closed");
        break;
    case 193:
        m_strEvent = QStringLiteral("Lock Open");
        break;
    // A state without a text still makes an event, with its type and door filled in.
    default:
        break;
    }
}

// No media table is searched here, so the activator remains the node's label.
CUnknownMediaEvent::CUnknownMediaEvent(const CEventBytes& bytes)
    : CDoorEvent(uint8_t(bytes[0] >> 4), uint8_t(bytes[0] & 15), uint8_t(bytes[3] & 3), 0x30, 0) {
    const int id = GetMediaID(bytes);
    switch (bytes[2]) {
    case 0x30:
        m_strEvent = QStringLiteral("Unknown Transmitter");
        m_strDoor = FacilityText(bytes[3] & 15, id);
        break;
    case 0x31:
        m_strEvent = QStringLiteral("Unknown Card");
        m_strDoor = FacilityText(GetFacility(bytes), id);
        break;
    case 0x32:
        m_strEvent = QStringLiteral("Unknown Entry Code");
        m_strDoor = QStringLiteral("Code: ") + DecodeEntryCode(bytes);
        break;
    default:
        m_strEvent = QStringLiteral("Unknown - Unknown media");
        break;
    }
}

// This report concerns a whole network, so the low nibble of the first byte is ignored and no node
// or door is looked up.
CPriorityAccessEvent::CPriorityAccessEvent(const CEventBytes& bytes)
    : CControllerEvent(uint32_t(bytes[2] + 256 * bytes[3])) {
    m_ucNetwork = bytes[0] >> 4;
    m_ucNode = 0;
    m_strDoor = g_setTKNetworks.GetNetName(m_ucNetwork);
    // Making the event has an effect beyond the object: when the low bit of bytes[3] equals
    // m_bFlag, the host is told to command priority access for the network. Otherwise only the
    // network, its name and the type are filled in.
    if (uint32_t(bytes[3] & 1) == m_bFlag) {
        EventHost().CommandPriorityAccess(m_ucNetwork);
        m_strActivator = QStringLiteral("Dial in");
        m_strEvent = QStringLiteral("Priority Access");
    }
}

// Returns null for a missing or short frame and for an unknown kind, so callers must test the
// result. The constructors index the bytes without checks and rely on the length test in From.
std::unique_ptr<CControllerEvent> MakeControllerEvent(const uint8_t* frame, size_t length) {
    const std::optional<CEventBytes> bytes = CEventBytes::From(frame, length);
    if (!bytes)
        return nullptr;
    switch ((*bytes)[2]) {
    case 0x10:
        return std::make_unique<CDoorStatusEvent>(*bytes);
    case 0x11:
        return std::make_unique<CPriorityAccessEvent>(*bytes);
    case 0x20:
    case 0x21:
    case 0x22:
        return std::make_unique<CAccessDeniedEvent>(*bytes);
    case 0x30:
    case 0x31:
    case 0x32:
        return std::make_unique<CUnknownMediaEvent>(*bytes);
    default:
        return nullptr;
    }
}
