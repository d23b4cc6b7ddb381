// Where the program dials from and through which modems: the dialling rules that turn a network's
// number into what the modem dials, and the modems' devices. They are program settings (section
// "Dialing"); the application loads them with the rest of its settings.

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CSettingsStore;

struct CDialingSettings {
    static constexpr int MAX_MODEMS = 8;

    // Line devices: "Modem 1" to "Modem 8", the device path of each configured modem in order.
    QStringList m_astrModemDevices;
    // "Modem 1 rate" ...: the highest rate of each modem in bits per second (9600 when not given).
    // The Dialing page lists only modems of at least 9600.
    QList<int> m_anModemRates;
    // False when the settings holding the modems could not be read.
    bool m_bModemListRead = true;
    // The location: its country (an id of the country list) and its area code.
    quint32 m_dwCountryID = 1;
    QString m_strAreaCode;
    // Dialled first to reach an outside line ("9,"), empty when none is needed.
    QString m_strOutsideLinePrefix;
    // Turns call waiting off for the call ("*70,"), empty when the line has none.
    QString m_strCallWaitingCode;
    // Before the area code of another area, and before the country code of another country.
    QString m_strLongDistancePrefix = QStringLiteral("1");
    QString m_strInternationalPrefix = QStringLiteral("011");
    // 1 tone dialling (ATDT), 0 pulse (ATDP).
    int m_bToneDialing = 1;

    static constexpr int DEFAULT_MODEM_RATE = 9600;
    int ModemRate(int index) const { return m_anModemRates.value(index, DEFAULT_MODEM_RATE); }
};

// The section of the program settings that holds them.
inline constexpr const char* DIALING_SECTION = "Dialing";

void LoadDialingSettings(CSettingsStore& store, CDialingSettings& settings);
void SaveDialingSettings(CSettingsStore& store, const CDialingSettings& settings);

// Only what a modem dials: digits, * # , W P T ! @ (either case) and blanks. Anything else (";",
// a line end, "+++") would end the dial command and be taken as a modem command.
bool IsDialableText(const QString& text);

// The number a modem dials for a network. Without the country and area code, the number as entered;
// with them, the outside-line prefix and the call-waiting code first, then the number alone in the
// location's own area, the long-distance prefix and area code elsewhere in its country, or the
// international prefix, country code and area code abroad. Blanks are dropped.
QString BuildDialableNumber(const CDialingSettings& settings, bool useCountryAndArea,
                            const QString& countryCode, const QString& areaCode, const QString& number);
