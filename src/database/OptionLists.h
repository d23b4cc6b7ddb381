// The fixed lists of texts that name the stored codes of settings, for the forms and reports.

#pragma once

#include <QString>

// A fixed list of texts that names the codes of one setting: entry n names code n.
class COptionList {
public:
    template <int N>
    constexpr COptionList(const char* const (&entries)[N]) : m_entries(entries), m_count(N) {}

    constexpr int Count() const { return m_count; }

    // A stored code may come from a damaged image or table: beyond the list it names nothing.
    QString Text(int code) const {
        return code >= 0 && code < m_count ? QString::fromLatin1(m_entries[code]) : QString();
    }
    QString operator[](int code) const { return Text(code); }

private:
    const char* const* m_entries;
    int m_count;
};

extern const COptionList strTransmitterButtons;
extern const COptionList strBrightness;
extern const COptionList strRelayChannels;
extern const COptionList strTimingModes;
extern const COptionList strPbxDigits;
extern const COptionList strTelephoneDigits;
extern const COptionList strDirectoryCodeLengths;
extern const COptionList strMonths;
extern const COptionList strDays;
extern const COptionList strRelayFunctions;
extern const COptionList strSerialDevices;
extern const COptionList strAccessOutModes;
extern const COptionList strAccessOutFormats;
extern const COptionList strRemoteDeviceTypes;
extern const COptionList strDeviceDirections;
extern const COptionList strAntipassbackTimes;
extern const COptionList strRadioDirections;
extern const COptionList strEventLogSizes;
extern const COptionList strConnections;
extern const COptionList strPrivileges;
extern const COptionList strPrivilegeNames;
