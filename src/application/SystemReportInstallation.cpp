// The installation-wide part of the settings report: one titled section after another, each
// written by a step of its own, the page marks where the printed report may break.

#include "application/CVDoc.h"
#include "application/Operator.h"
#include "application/SystemReportText.h"
#include "database/OptionLists.h"
#include "database/SetDisplayMessages.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"

using namespace SystemReportText;

// As the copy behind the pointer ends with the statement, it is passed straight to F and not
// stored.
#define S(text) qUtf8Printable(text)

// Writes the sections at the end of the document's report text.
class CInstallationReportWriter {
public:
    // m_text refers to the document's own report string, so what a section appends is at once
    // visible to the underline and page marks, which measure that string. The document must
    // outlive the writer.
    explicit CInstallationReportWriter(CCVDoc& doc)
        : m_doc(doc), m_text(doc.m_strReport), m_global(doc.m_globalSettings),
          m_folder(doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database"))) {
        OpenOwn(m_networks, m_folder);
        OpenOwn(m_controllers, m_folder);
    }

    // The order of the calls is the order in the printed report, and it also decides the pages: a
    // section without a mark of its own shares a page run with those after it, up to the next
    // mark. Run it once per object, since the first section leaves m_networks at its end and
    // nothing rewinds it.
    void Write() {
        NetworksControllersAndChannels();
        ValidationGroups();
        Operators();
        CustomFieldLabels();
        TimeZones();
        DoorSchedules();
        TelephoneEntry();
        BrightfobTransmitters();
        TimeAndCalendar();
        GlobalButtonSchedule();
        FacilityAndSiteCodes();
    }

private:
    // The underlined range covers all of the given text, including line feeds at its start or end.
    void Title(const QString& text) { m_doc.AppendUnderlined(text); }
    // The sections call this before their closing blank line, so that line opens the next page. Op
    // 5 also divides a long run of sections into pages.
    void PageMark() { m_doc.ReportPageBreaks(5, 0, 0); }

    void NetworksControllersAndChannels() {
        Title(QStringLiteral("Networks/Nodes/Doors [NETWORK-CONTROLLER-CHANNEL]\n"));
        for (; !m_networks.IsEOF(); m_networks.MoveNext()) {
            m_text += F("[%c]   ", char(0x40 + m_networks.m_Net));
            // A disabled network gets one line, such as "[C]   Not enabled" for number 3, and its
            // controllers are not looked up.
            if (!m_networks.m_Active) {
                m_text += QStringLiteral("Not enabled\n");
                continue;
            }
            m_text += F("%s\n", S(m_networks.m_NodeName));
            // The search is tied to this network's ID, and FindNext has to be given the same
            // criterion as FindFirst. Both move m_controllers, so a later section cannot rely on
            // its position.
            const CCriteria ofNetwork = Crit("NodeID") == m_networks.m_NodeID;
            for (bool found = m_controllers.FindFirst(ofNetwork); found;
                 found = m_controllers.FindNext(ofNetwork)) {
                m_text += F("       %s\n", S(m_controllers.GetNodeLabel()));
                for (int c = 1; c <= 4; ++c)
                    m_text += QString(12, u' ') + m_controllers.GetRelayLabel(c, true) + u'\n';
            }
        }
        m_text += u'\n';
    }

    void ValidationGroups() {
        Title(QStringLiteral("Validation Groups\n"));
        m_text +=
            QStringLiteral("Group        Name           Door Schd          Time Zone           Anti-Pass\n");
        // Groups are printed from 1 to 15; row 0 is not shown.
        for (unsigned g = 1; g <= 15; ++g) {
            // Byte 0 of a row is the door schedule, bytes 1 to 4 the time zones, and either of the
            // top two bits of byte 5 means timed anti-pass. A row of 3, 1, 0, 0, 0, 0x40 prints
            // DS[03], TZ[01], three times TZ[00], and Timed.
            const uint8_t* row = m_doc.GroupRow(int(g));
            m_text +=
                F("[%02u] %-24s DS[%02u]  TZ[%02u],TZ[%02u],TZ[%02u],TZ[%02u]    %s\n", g,
                  S(m_doc.m_astrValidationGroupName[g]), unsigned(row[0]), unsigned(row[1]), unsigned(row[2]),
                  unsigned(row[3]), unsigned(row[4]), (row[5] & 0xC0) ? "Timed" : "None");
        }
        PageMark();
        m_text += u'\n';
    }

    void Operators() {
        Title(QStringLiteral("System Operators\n"));
        m_text += QStringLiteral("Name                     Privileges\n");
        for (int slot = 0; slot < OPERATOR_SLOT_COUNT; ++slot) {
            COperator account;
            // A slot that does not load is left out, so the list may have fewer lines than there
            // are slots.
            if (!account.Load(slot))
                continue;
            const QString name = account.GetName();
            // The name stands only beside the first right the operator has. If the flag is still
            // set after the loop there were none, and the name is printed alone so that the
            // operator is not lost from the report.
            bool first = true;
            for (int right = 0; right < OPERATOR_RIGHT_COUNT; ++right) {
                if (!account.GetRight(right))
                    continue;
                m_text += F("%-24s %s\n", first ? S(name) : "", S(strPrivileges[right]));
                first = false;
            }
            if (first)
                m_text += F("%-24s %-15s\n", S(name), "");
        }
        m_text += u'\n';
    }

    void CustomFieldLabels() {
        Title(QStringLiteral("Cardholder Custom Field Labels\n"));
        for (int i = 0; i < 4; ++i)
            m_text += F("Account holder field %d: ", i + 1) + m_doc.m_astrUserTypeLabel[size_t(i)] + u'\n';
        m_text += u'\n';
    }

    void TimeZones() {
        Title(QStringLiteral("Time Zones\n"));
        m_text +=
            QStringLiteral("Time Zone SMTWTFSH    Period 1      Period 2      Period 3      Period 4\n");
        for (unsigned z = 1; z <= 15; ++z) {
            // Byte 1 holds the days, bit 0 for the first letter of SMTWTFSH and bit 7 for the H,
            // and a set bit excludes the day: 0x81 prints NYYYYYYN.
            const uint8_t* zone = m_doc.ZoneRow(int(z));
            m_text += F("TZ[%02u]", z) + QStringLiteral("    ");
            for (int bit = 0; bit < 8; ++bit)
                m_text += (zone[1] >> bit) & 1 ? u'N' : u'Y';
            for (int p = 0; p < 4; ++p) {
                // The periods start at byte 4 and take four bytes each, so the fourth lies in
                // bytes 16 to 19. Bytes 8, 0, 17, 30 print as 08:00-17:30.
                const uint8_t* period = zone + 4 + 4 * p;
                m_text += F("   %02u:%02u-%02u:%02u", unsigned(period[0]), unsigned(period[1]),
                            unsigned(period[2]), unsigned(period[3]));
            }
            m_text += u'\n';
        }
        PageMark();
        m_text += u'\n';
    }

    // Every channel in each schedule, twelve to a line.
    void DoorSchedules() {
        // This title has no line feed, because every schedule begins with one of its own.
        Title(QStringLiteral("Door Schedules"));
        for (unsigned s = 1; s <= 15; ++s) {
            m_text += F("\nDS[%02u]", s);
            int onLine = 0;
            // All controllers are walked again for each schedule. The rewind is needed the first
            // time as well, since the networks section has moved this set.
            for (m_controllers.MoveFirst(); !m_controllers.IsEOF(); m_controllers.MoveNext()) {
                for (int c = 1; c <= 4; ++c) {
                    if (!m_controllers.IsInDoorSchedule(c, int(s)))
                        continue;
                    // Network letter, controller number and channel letter are run together:
                    // network 1, controller 3, channel 2 is [A3B].
                    m_text += F(" [%c%d%c]", char(0x40 + m_controllers.m_NetAddress),
                                int(m_controllers.m_NodeAddress), char('A' + c - 1));
                    if (++onLine == 12) {
                        m_text += QStringLiteral("\n       ");
                        onLine = 0;
                    }
                }
            }
        }
        m_text += u'\n';
        PageMark();
        m_text += u'\n';
    }

    // Some settings are printed as they are, such as the talk time, while others are indexes into
    // lists of names. The one value is reused, so each line must be written before the next read.
    void TelephoneEntry() {
        int value = 0;
        Title(QStringLiteral("Telephone Entry\n"));
        m_text += F("Priority Access Password:            %s\n", kMasked);
        m_global.GetSetDisplayBrightness(&value, true);
        m_text += F("Veltor Access Display Brightness:    %s\n", S(strBrightness[value]));
        m_global.GetSetTalkTime(&value, true);
        m_text += F("Talk Time:                           %u\n", unsigned(value));
        m_global.GetSetPostKey(&value, true);
        m_text += F("Postal Key Channel:                  %s\n", S(strRelayChannels[value]));
        m_global.GetSetPbxDialingDigit(&value, true);
        m_text += F("PBX Dialing Digit:                   %s\n", S(strPbxDigits[value]));
        m_global.GetSetDirectoryCodeLength(&value, true);
        m_text += F("Directory Code Length:               %s\n", S(strDirectoryCodeLengths[value]));
        m_global.GetSetDirectoryStartsMiddle(&value, true);
        // Only 1 means the middle; every other value is reported as the beginning.
        m_text += F("Directory Begins At:                 %s\n", value == 1 ? "Middle (M)" : "Beginning (A)");
        m_text += F("Max Directory Entries:               %d\n", m_doc.GetDirectorySize());
        m_text += QStringLiteral("Display Messages\n");
        CSetDisplayMessages messages;
        OpenOwn(messages, m_folder);
        // The number is the message's place in the set, counted from 0, and not a field of the
        // record.
        for (int n = 0; !messages.IsEOF(); messages.MoveNext(), ++n)
            m_text += F("[%02d]    %s\n", n, S(messages.m_Message));
        m_text += u'\n';
    }

    // The installation's eight transmitters; a slot not in use is left out.
    void BrightfobTransmitters() {
        Title(QStringLiteral("Brightfob Transmitters\n"));
        m_text += QStringLiteral("Transmitter Facility Code Transmitter ID Transmitter Name\n");
        for (int i = 0; i < 8; ++i) {
            uint8_t record[TK_TRANSMITTER_SIZE] = {};
            m_global.GetSetBrightfobTransmitter(record, i, true);
            // The record is laid out as for the obstacle transmitters: the in-use bit and facility
            // code in byte 0, then the ID with its high byte first.
            if (!(record[0] & 0x80))
                continue;
            m_text += F("BF[%d]       %2d            %5d          %s\n", i + 1, record[0] & 0x0F,
                        record[1] << 8 | record[2], S(TransmitterName(record)));
        }
        PageMark();
        m_text += u'\n';
    }

    // Holidays of both kinds, then the downlight's times.
    void TimeAndCalendar() {
        Title(QStringLiteral("Time and Calendar\n"));
        m_text += QStringLiteral("Expiring Holidays\n");
        for (int i = 0; i < 24; ++i) {
            // An empty text stands for a slot without a holiday, and no line is written for it.
            const QString text = m_global.FormatExpiringHoliday(i);
            if (!text.isEmpty())
                m_text += F("      %s\n", S(text));
        }
        m_text += QStringLiteral("\nNon-Expiring Holidays\n");
        for (int i = 0; i < 24; ++i) {
            const QString text = m_global.FormatHoliday(i);
            if (!text.isEmpty())
                m_text += F("      %s\n", S(text));
        }
        Title(QStringLiteral("\nDownlight Control Time\n"));
        uint16_t on = 0, off = 0;
        m_global.GetSetDownlightTime(&on, &off, true);
        // Both times are minutes since midnight, so 1110 prints as 18:30.
        m_text += F("      On:  %.2d:%.2d\n      Off: %.2d:%.2d\n", on / 60, on % 60, off / 60, off % 60);
        m_text += u'\n';
    }

    void GlobalButtonSchedule() {
        Title(QStringLiteral("Global Button Schedule\n"));
        for (int c = 1; c <= 4; ++c)
            m_text += F("Channel [%c]: %s\n", char('A' + c - 1),
                        S(strTransmitterButtons[GetDefaultButton(m_global, c)]));
        m_text += u'\n';
    }

    void FacilityAndSiteCodes() {
        int value = 0;
        Title(QStringLiteral("Facility/Site Codes\n"));
        m_global.GetSetSiteCode(&value, true);
        m_text += F("Installation Site Code:    %05u\n", unsigned(value));
        m_global.GetSetTransmitterFacilityCode(&value, true);
        m_text += F("Transmitter Facility Code: %05u\n", unsigned(value));
        for (int n = 1; n <= 4; ++n) {
            // Card codes are asked for by numbers from 1 to 4, unlike the transmitter slots, which
            // count from 0. Codes are filled up with zeros to five digits, so 42 prints as 00042.
            m_global.GetSetCardFacilityCode(&value, n, true);
            m_text += F("Card Facility Code %d:      %05u\n", n, unsigned(value));
        }
        PageMark();
        m_text += u'\n';
    }

    CCVDoc& m_doc;
    QString& m_text;
    CTKGlobalSettingsMemory& m_global;
    const QString m_folder;
    // These sets belong to the writer alone, so moving through them does not disturb any position
    // the document keeps in sets of its own.
    CSetTKNetworks m_networks;
    CSetTarviks2 m_controllers;
};

// The writer is a temporary that goes at the end of the statement, along with its sets, before
// BuildSystemReport opens its own. Nothing is caught here, so a database exception passes on to
// the handler there.
void CCVDoc::AppendReportInstallation() {
    CInstallationReportWriter(*this).Write();
}
