// Loading and saving the dialling rules and modems, and turning a network's number into what the
// modem dials, of dialling characters only.

#include "communication/DialingSettings.h"

#include "communication/Countries.h"
#include "platform/SettingsStore.h"

namespace {
// Keeps the dialling rules and modem list in one section of the settings store and applies those
// rules to a network's number. Loading and saving share the value names below, so renaming one
// orphans what is already stored under it. BuildDialableNumber works only on the loaded structure
// and the country list and never touches the store.
const QString kSection = QString::fromLatin1(DIALING_SECTION);
const QString kCountry = QStringLiteral("Country");
const QString kAreaCode = QStringLiteral("Area code");
const QString kOutsideLine = QStringLiteral("Outside line prefix");
const QString kCallWaiting = QStringLiteral("Call waiting code");
const QString kLongDistance = QStringLiteral("Long distance prefix");
const QString kInternational = QStringLiteral("International prefix");
const QString kToneDialing = QStringLiteral("Tone dialing");

// Names count from 1 while the lists count from 0: index 0 is stored as "Modem 1".
QString ModemValue(int index) {
    return QStringLiteral("Modem %1").arg(index + 1);
}

QString ModemRateValue(int index) {
    return QStringLiteral("Modem %1 rate").arg(index + 1);
}

QString WithoutBlanks(QString text) {
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\t'));
    return text;
}
} // namespace

// A default-constructed structure supplies the fallback for each missing value, so the defaults
// are kept only in the header. The two lists are cleared first because the loop appends to them;
// without that a second load would double the modems.
void LoadDialingSettings(CSettingsStore& store, CDialingSettings& settings) {
    const CDialingSettings defaults;
    settings.m_astrModemDevices.clear();
    settings.m_anModemRates.clear();
    // The modems are numbered without gaps: the first empty value ends the list.
    for (int i = 0; i < CDialingSettings::MAX_MODEMS; ++i) {
        const QString path = store.GetString(kSection, ModemValue(i)).trimmed();
        if (path.isEmpty())
            break;
        // Path and rate are appended together, so one index serves both lists.
        settings.m_astrModemDevices << path;
        settings.m_anModemRates << store.GetInt(kSection, ModemRateValue(i),
                                                CDialingSettings::DEFAULT_MODEM_RATE);
    }
    settings.m_bModemListRead = store.Readable();
    settings.m_dwCountryID = quint32(store.GetInt(kSection, kCountry, int(defaults.m_dwCountryID)));
    settings.m_strAreaCode = store.GetString(kSection, kAreaCode, defaults.m_strAreaCode);
    settings.m_strOutsideLinePrefix =
        store.GetString(kSection, kOutsideLine, defaults.m_strOutsideLinePrefix);
    settings.m_strCallWaitingCode = store.GetString(kSection, kCallWaiting, defaults.m_strCallWaitingCode);
    settings.m_strLongDistancePrefix =
        store.GetString(kSection, kLongDistance, defaults.m_strLongDistancePrefix);
    settings.m_strInternationalPrefix =
        store.GetString(kSection, kInternational, defaults.m_strInternationalPrefix);
    // Any stored value other than 0 becomes 1.
    settings.m_bToneDialing = store.GetInt(kSection, kToneDialing, defaults.m_bToneDialing) ? 1 : 0;
}

void SaveDialingSettings(CSettingsStore& store, const CDialingSettings& settings) {
    for (int i = 0; i < CDialingSettings::MAX_MODEMS; ++i) {
        // All the slots are written, and value(i) gives an empty string past the end of the list.
        // After going from three modems to two, "Modem 3" is stored empty and the next load stops
        // there; otherwise the removed modem would come back. Its old rate may stay, since loading
        // never reaches it.
        store.WriteString(kSection, ModemValue(i), settings.m_astrModemDevices.value(i));
        if (i < settings.m_astrModemDevices.size())
            store.WriteInt(kSection, ModemRateValue(i), settings.ModemRate(i));
    }
    store.WriteInt(kSection, kCountry, int(settings.m_dwCountryID));
    store.WriteString(kSection, kAreaCode, settings.m_strAreaCode);
    store.WriteString(kSection, kOutsideLine, settings.m_strOutsideLinePrefix);
    store.WriteString(kSection, kCallWaiting, settings.m_strCallWaitingCode);
    store.WriteString(kSection, kLongDistance, settings.m_strLongDistancePrefix);
    store.WriteString(kSection, kInternational, settings.m_strInternationalPrefix);
    store.WriteInt(kSection, kToneDialing, settings.m_bToneDialing);
}

// Empty text passes. A tab does not, although WithoutBlanks would remove one.
bool IsDialableText(const QString& text) {
    static const QString kAllowed = QStringLiteral("0123456789*#,WwPpTt!@ ");
    for (QChar c : text) {
        if (!kAllowed.contains(c))
            return false;
    }
    return true;
}

QString BuildDialableNumber(const CDialingSettings& settings, bool useCountryAndArea,
                            const QString& countryCode, const QString& areaCode, const QString& number) {
    // A number without country and area code is dialled as it was entered.
    if (!useCountryAndArea)
        return WithoutBlanks(number);
    // Take the prefixes "9," and "*70,", a location with country code 1 and area 212, and the
    // number 555 1234. Area 212 gives 9,*70,5551234; area 415 gives 9,*70,14155551234; country 44
    // with area 20 gives 9,*70,01144205551234.
    QString dial = settings.m_strOutsideLinePrefix + settings.m_strCallWaitingCode;

    const CCountry* location = FindCountry(settings.m_dwCountryID);
    // An unknown location leaves this empty, so any country code that is given counts as abroad.
    const QString here = location ? QString::number(location->dwCountryCode) : QString();
    const QString country = WithoutBlanks(countryCode);
    const QString area = WithoutBlanks(areaCode);
    // Codes are compared as text once their blanks are gone, so "01" and "1" are different
    // countries.
    if (country != here)
        dial += settings.m_strInternationalPrefix + country + area;
    else if (area != WithoutBlanks(settings.m_strAreaCode))
        dial += settings.m_strLongDistancePrefix + area;
    // Stripping the whole result also removes blanks that were typed into the prefixes.
    return WithoutBlanks(dial + number);
}
