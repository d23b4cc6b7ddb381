// Live events a controller reports while its network is on line. The reply dispatch builds one
// from a real-time event frame, hands it to the right-hand pane and destroys it; nothing keeps it.

#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// The event bytes of a real-time frame from its address byte: 0 address, 1 reply type, 2 the
// event kind, 3-6 the kind's data. A frame is read only when it holds every byte its kind uses
// (door status and entry codes up to byte 6, transmitters and cards to 5, Priority Access to 3);
// the bytes a kind does not use read as 0.
class CEventBytes {
public:
    static constexpr size_t SIZE = 7;
    // The bytes a kind is read from; SIZE for kinds no event is made for.
    static size_t NeededFor(uint8_t kind);
    // Nothing when the frame is shorter than its kind needs.
    static std::optional<CEventBytes> From(const uint8_t* bytes, size_t length);
    uint8_t operator[](size_t i) const { return m_bytes.at(i); }

private:
    std::array<uint8_t, SIZE> m_bytes{};
};

class CControllerEvent {
public:
    explicit CControllerEvent(uint32_t dwType);
    virtual ~CControllerEvent() = default;
    CControllerEvent(const CControllerEvent&) = delete;
    CControllerEvent& operator=(const CControllerEvent&) = delete;

    virtual QString GetActivator() const { return m_strActivator; }
    virtual QString GetStateText() const { return QStringLiteral("Stade"); }
    virtual uint8_t GetState() const { return 1; }
    virtual uint8_t GetDoor() const { return 1; }

    // The time stamp in a strftime format ("%m/%d/%y - %H:%M:%S").
    QString GetTimeText(const char* format) const;
    uint32_t GetType() const { return m_dwType; }
    uint8_t GetNetNode() const { return uint8_t(m_ucNetwork * 16 + m_ucNode); }
    // The monitor's icon class: 1 alarm, 2 unknown medium, 3 access denied, 4 time-zone timing.
    int GetDisplayClass() const;

    QDateTime m_time;
    uint8_t m_ucState = 0;
    uint32_t m_dwType = 0;
    uint8_t m_ucNetwork = 0;
    uint8_t m_ucNode = 0;
    QString m_strDoor;
    QString m_strEvent;
    QString m_strActivator;
};

// An event at one door of a controller.
class CDoorEvent : public CControllerEvent {
public:
    CDoorEvent(uint8_t network, uint8_t node, uint8_t door, uint32_t dwType, long nUserID);

    static QString DecodeEntryCode(const CEventBytes& bytes);
    static uint8_t GetFacility(const CEventBytes& bytes) { return bytes[3]; }
    static int GetMediaID(const CEventBytes& bytes) { return bytes[4] * 256 + bytes[5]; }

    QString m_strDoorName;
};

class CAccessDeniedEvent : public CDoorEvent {
public:
    explicit CAccessDeniedEvent(const CEventBytes& bytes);
};

class CDoorStatusEvent : public CDoorEvent {
public:
    explicit CDoorStatusEvent(const CEventBytes& bytes);
    uint8_t GetState() const override { return m_ucState; }
    uint8_t GetDoor() const override { return m_ucDoor; }

    uint8_t m_ucDoor = 0;
};

class CUnknownMediaEvent : public CDoorEvent {
public:
    explicit CUnknownMediaEvent(const CEventBytes& bytes);
};

class CPriorityAccessEvent : public CControllerEvent {
public:
    explicit CPriorityAccessEvent(const CEventBytes& bytes);

    // The value of bit 0 of byte 3 that asks for the Priority Access command.
    uint32_t m_bFlag = 1;
};

// The event object of a real-time frame (from its address byte, length bytes): none when the
// frame is too short for its event or of a kind no live event is made for. Lookups may throw
// the database's exception.
std::unique_ptr<CControllerEvent> MakeControllerEvent(const uint8_t* frame, size_t length);
