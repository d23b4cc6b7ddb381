// The installation settings report: one monospaced text listing every installation-wide setting
// (written by SystemReportInstallation.cpp), every network and every controller, with the ranges
// the report view underlines and the page starts its printing follows. A technician prints it and files it
// with the site's paperwork, so no password ever appears in it.

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/SystemReportText.h"
#include "database/DatabaseException.h"
#include "database/OptionLists.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"

#include <algorithm>
#include <cstring>

using namespace SystemReportText;

namespace {

constexpr int kLinesPerPage = 65;       // a page ends at the line feed after this many
constexpr int kMaxControllerParts = 64; // 8 networks of 8 controllers

// 1 gives A (0x41) and 8 gives H (0x48), so the numbers passed in count from 1, not from 0.
QChar Letter(int number) {
    return QChar(char16_t(0x40 + number));
}

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

// The pointer refers to a temporary UTF-8 copy that lasts only to the end of the full statement.
// Use it directly as an argument of F; a pointer kept for a later statement would dangle.
#define S(text) qUtf8Printable(text)

} // namespace

// One entry point for the page starts in m_anPageStart, with op choosing the action: 0 resets, 5
// marks a break, 6 and 7 test a position, 9 turns a page and a position on it into a text offset,
// 10 counts pages. The list holds ascending offsets into m_strReport. Once text has been marked,
// its last entry is the end of that text, not the start of a printable page.
int CCVDoc::ReportPageBreaks(char op, int pos, int page) {
    switch (op) {
    case 0:
        m_anPageStart.assign(1, 0);
        return 1;
    // A mark ends the current page at the end of the text so far. Before that, it splits whatever
    // was added since the last start if it is too long for one page, so callers need not count
    // lines.
    case 5: {
        if (m_anPageStart.empty())
            m_anPageStart.push_back(0);
        const int length = int(m_strReport.size());
        int lines = 0;
        // Counting resumes at the last recorded start, so text that earlier marks have divided is
        // not divided again. If 140 line feeds follow that start, breaks fall at the 66th and the
        // 132nd, and the mark at the end closes the third page.
        for (int i = m_anPageStart.back(); i < length; ++i) {
            if (m_strReport[i] != u'\n')
                continue;
            if (++lines > kLinesPerPage) {
                // The new page starts at the line feed itself, which is not counted among that
                // page's lines because the loop has already passed it.
                m_anPageStart.push_back(i);
                lines = 0;
            }
        }
        // A mark with no text since the last one would make an empty page.
        if (length > m_anPageStart.back())
            m_anPageStart.push_back(length);
        return 1;
    }
    // Tells whether a position on a page is where another page starts. Position 0 is the page's
    // own start and would match every time, so it answers 0 before the search.
    case 6: {
        if (pos == 0)
            return 0;
        const int offset = ReportPageBreaks(9, pos, page);
        // The binary search needs the starts in ascending order. Case 5 keeps them so, since it
        // adds only offsets beyond the last one.
        return std::binary_search(m_anPageStart.begin(), m_anPageStart.end(), offset) ? 1 : 0;
    }
    // Here pos is compared with the whole text and page is ignored, so it must be an offset into
    // the report, unlike the page-relative pos of cases 6 and 9.
    case 7:
        return pos >= int(m_strReport.size()) ? 1 : 0;
    case 9: {
        // Without any starts the position is already the offset. The check must also come before
        // the clamp, whose upper bound would otherwise be 0, below its lower bound of 1.
        if (m_anPageStart.empty())
            return pos;
        // Pages count from 1, and a page outside the list is drawn to its nearest end. With starts
        // 0, 3000 and 5000, page 2 and position 10 give 3010, while page 9 is taken as the closing
        // entry, 5000.
        const size_t entry = size_t(std::clamp(page, 1, int(m_anPageStart.size()))) - 1;
        return m_anPageStart[entry] + pos;
    }
    case 10:
        // The closing entry is no page: starts 0, 3000 and 5000 make two pages, and a freshly
        // reset list makes none.
        return std::max(0, int(m_anPageStart.size()) - 1);
    default:
        return 1;
    }
}

// Keeps the underlined ranges as two parallel lists of offsets, where entry i of each belongs to
// one range and the end is one past the last character. There is at most one start more than there
// are ends, and that extra one is the range still open. Op 0 clears, 1 begins, 2 ends, 3
// underlines the ranges in a control, 4 asks whether a range starts at a position.
int CCVDoc::ReportUnderline(char op, CReportTextControl* control, int pos, int page) {
    switch (op) {
    case 0:
        m_anUnderlineStart.clear();
        m_anUnderlineEnd.clear();
        return 1;
    case 1:
        // A range begun twice without an end keeps the later start.
        if (m_anUnderlineStart.size() > m_anUnderlineEnd.size())
            m_anUnderlineStart.back() = int(m_strReport.size());
        else
            m_anUnderlineStart.push_back(int(m_strReport.size()));
        return 1;
    // An end without an open range is ignored; storing it would pair later ends with the wrong
    // starts.
    case 2:
        if (m_anUnderlineStart.size() > m_anUnderlineEnd.size())
            m_anUnderlineEnd.push_back(int(m_strReport.size()));
        return 1;
    case 3:
        if (!control)
            return 1;
        control->BeginUnderlining();
        // The loop runs over the ends, so a range still open is left out. It goes from the last
        // range to the first, and the test before the decrement lets the unsigned index stop
        // cleanly at 0, also for an empty list.
        for (size_t i = m_anUnderlineEnd.size(); i-- > 0;)
            control->UnderlineRange(m_anUnderlineStart[i], m_anUnderlineEnd[i]);
        control->EndUnderlining();
        return 1;
    case 4: {
        // pos is relative to the page, as in page case 6, while the ranges hold offsets into the
        // whole text, so it is converted first.
        const int offset = ReportPageBreaks(9, pos, page);
        for (size_t i = 0; i < m_anUnderlineEnd.size(); ++i) {
            if (m_anUnderlineStart[i] == offset)
                return 1;
        }
        return 0;
    }
    default:
        return 1;
    }
}

// Both marks read the current text length, so the append must stand between them. In an empty
// report, "Door Schedules" gives the range 0 to 14.
void CCVDoc::AppendUnderlined(const QString& text) {
    ReportUnderline(1, nullptr, 0, 0);
    m_strReport += text;
    ReportUnderline(2, nullptr, 0, 0);
}

// Rebuilds the whole text: the installation's sections, then each network followed by its
// controllers. The underline and page lists hold offsets into m_strReport, so all three are
// emptied together before anything is appended. The views are told on every path, also when there
// is nothing to show, so they drop the former report.
void CCVDoc::BuildSystemReport() {
    // Without an open installation there is nothing to report, and no database folder to read.
    if (!m_bInstallationOpen) {
        m_strReport.clear();
        ReportUnderline(0, nullptr, 0, 0);
        ReportPageBreaks(0, 0, 0);
        DocumentHost().UpdateAllViews();
        return;
    }
    // The report shows the file's state; when it cannot be read the load has said so and the
    // settings stand as they were.
    LoadSaveGlobalSettings(true, false);
    m_strReport.clear();
    ReportUnderline(0, nullptr, 0, 0);
    ReportPageBreaks(0, 0, 0);

    // A database error ends the building but not the report: what was appended before it stays,
    // and the last page is still closed and shown below.
    try {
        AppendReportInstallation();
        const QString folder = BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));
        CSetTKNetworks networks;
        OpenOwn(networks, folder);
        CSetTarviks2 controllers;
        OpenOwn(controllers, folder);
        // One image object for the report alone: the document's own stays on the controller a form
        // is editing.
        CTKNodeSettingsMemory image;
        int parts = 0;
        // The limit is tested in both loops, since the inner one ending at 64 would otherwise let
        // the outer one go on to write headings of further networks. Only printed controllers
        // count towards it, not skipped ones. Disabled networks are listed here too, with their
        // settings.
        for (; !networks.IsEOF() && parts < kMaxControllerParts; networks.MoveNext()) {
            AppendReportNetwork(networks);
            const CCriteria ofNetwork = Crit("NodeID") == networks.m_NodeID;
            for (bool found = controllers.FindFirst(ofNetwork); found && parts < kMaxControllerParts;
                 found = controllers.FindNext(ofNetwork)) {
                const QString name = controllers.GetFileName();
                // Settings of a controller whose image cannot be read are not known: printing the
                // previous controller's under its name would misreport it.
                if (name.isEmpty() || !image.OpenImage(BuildPath(PATH_TARVIKS, name), false, 0, 0, nullptr))
                    continue;
                AppendReportController(controllers, image);
                // The mark comes before the line feed, so each controller ends its page and the
                // blank line opens the next.
                ReportPageBreaks(5, 0, 0);
                m_strReport += u'\n';
                // The one image object serves every controller in turn, so its file is closed
                // before the next is opened.
                image.m_file.close();
                ++parts;
            }
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    // Closes the page for text added since the last mark, such as a network without readable
    // controllers. Without it case 10 would not count that text as a page.
    ReportPageBreaks(5, 0, 0);
    DocumentHost().UpdateAllViews();
}

void CCVDoc::AppendReportNetwork(const CSetTKNetworks& network) {
    QString& r = m_strReport;
    AppendUnderlined(QStringLiteral("Setting for network: ") + u'[' + Letter(network.m_Net) +
                     QStringLiteral("] ") + network.m_NodeName);
    r += u'\n';
    r += F("Network enabled:           %s\n", YesNo(network.m_Active));
    r += F("Network address:           %c\n", char(0x40 + network.m_Net));
    // The record's password is not read at all; the line looks the same whether or not one is set.
    r += F("Password:                  %s\n", kMasked);
    r += F("Network time programming:  Enable Daylight Savings: %s\n", YesNo(network.m_DaylightSavings));
    r += F("                           Hours offset from PC clock: %d\n", int(network.m_HoursOffset));
    // The stored number is used directly as the index, so the list's order has to match the stored
    // values. The other lists in this report are used in the same way.
    r += F("Network connection:        Connect using: %s\n", S(strConnections[network.m_ConnectUsing]));
    r += F("                           Use area code: %s\n", YesNo(network.m_CountryAndAreaCode));
    r += F("                           Phone number:  %s-%s\n", S(network.m_AreaCode), S(network.m_PhoneNo));
    r += QStringLiteral("\n\n");
}

// Labels and the Veltor access flag come from the database record, nearly everything else from the
// image, so the caller must pass the two for the same controller. The GetSet calls read into their
// first argument when their flag is true, and value and text are reused from one to the next, so
// each must be printed before the following call.
void CCVDoc::AppendReportController(const CSetTarviks2& controller, CTKNodeSettingsMemory& image) {
    QString& r = m_strReport;
    int value = 0;
    QString text;
    AppendUnderlined(QStringLiteral("Settings for TK/II: ") + controller.GetNodeLabel());
    r += u'\n';
    image.GetSetAntiPassBackTime(&value, true);
    r += F("Antipassback time:              %s\n", S(strAntipassbackTimes[value]));
    image.GetSetKeypadStrikes(&value, true);
    r += F("Keypad Strikes and Out Allowed: %d\n", value);
    image.GetSetIntegralRadioDirection(&value, true);
    r += F("Integral Radio Direction:       %s\n", S(strDeviceDirections[value]));
    image.GetSetDoorAjarTime(&value, true);
    r += F("Door Ajar Time in sec:          %d\n", value);
    image.GetSetNetworkAddress(&value, true);
    r += F("Network Address:                %d\n", value);
    int logSize = 0;
    image.GetSetEventLogSize(&logSize, true, 0, nullptr); // reading needs no page figures
    r += F("Retained event log:             %s\n", S(strEventLogSizes[logSize]));
    r += F("Veltor Access:                  %s\n", YesNo(controller.m_AccessEntry));
    r += F("RS-232:                         Device:             %s\n",
           S(strSerialDevices[image.GetByte(TK_OFS_RS232 + 1)]));
    // The three strings share one accessor: index 2 is the termination string, 0 and 1 are the
    // init strings.
    image.GetSetModemString(&text, 2, true);
    r += F("                                Termination String: %s\n", S(text));
    image.GetSetModemString(&text, 0, true);
    r += F("                                Init String 1:      %s\n", S(text));
    image.GetSetModemString(&text, 1, true);
    r += F("                                Init String 2:      %s\n", S(text));
    image.GetSetAccessOutMode(&value, true);
    r += F("Access Out:                     Mode:          %s\n", S(strAccessOutModes[value]));
    image.GetSetAccessOutFormat(&value, true);
    r += F("                                Format:        %s\n", S(strAccessOutFormats[value]));
    image.GetSetAccessOutFacilityCode(&value, true);
    r += F("                                Facility Code: %d\n", value);
    image.GetSetAccessOutButtonOffset(&value, true);
    r += F("                                Button Offset: %s\n", value != 0 ? "Enabled" : "Disabled");
    r += F("Passwords:                      Remote Access: %s  Programming: %s\n", kMasked, kMasked);

    // Relay table, one column per relay
    QString names[4];
    // Each column is 13 characters wide in every row: an 11-character heading and two spaces, a
    // name padded to 12 and one, five digits and eight, or two digits and eleven. A row runs
    // across the relays, so the four values are gathered before it is written. Change one format
    // and the others must follow.
    r += F("%-17s  %s  %s  %s  %s\n", "Relays:", "Channel [A]", "Channel [B]", "Channel [C]", "Channel [D]");
    for (int i = 0; i < 4; ++i) {
        image.GetSetRelayOperation(&value, i, true);
        names[i] = strRelayFunctions[value];
    }
    r += F("%17s:   %-12s %-12s %-12s %-12s\n", "Operation", S(names[0]), S(names[1]), S(names[2]),
           S(names[3]));
    uint16_t times[4] = {};
    for (int i = 0; i < 4; ++i)
        image.GetSetRelayActivationTime(&times[i], i, true);
    r += F("%17s:   %05u        %05u        %05u        %05u\n", "Activation Time", unsigned(times[0]),
           unsigned(times[1]), unsigned(times[2]), unsigned(times[3]));
    for (int j = 1; j <= 4; ++j) {
        uint16_t zones[4] = {};
        for (int i = 0; i < 4; ++i)
            image.GetSetRelayTimeZone(&zones[i], i, j - 1, true);
        r += F("     Time Zone[%u]:   %02u           %02u           %02u           %02u\n", unsigned(j),
               unsigned(zones[0]), unsigned(zones[1]), unsigned(zones[2]), unsigned(zones[3]));
    }
    for (int i = 0; i < 4; ++i) {
        uint16_t digit = 0;
        image.GetSetRelayTelephoneDigit(&digit, i, true);
        names[i] = strTelephoneDigits[digit];
    }
    r += F("%17s:   %-12s %-12s %-12s %-12s\n", "Telephone Digit", S(names[0]), S(names[1]), S(names[2]),
           S(names[3]));
    for (int i = 0; i < 4; ++i) {
        image.GetSetRelayTimingMode(&value, i, true);
        names[i] = strTimingModes[value];
    }
    r += F("%17s:   %-12s %-12s %-12s %-12s\n", "Timing Mode", S(names[0]), S(names[1]), S(names[2]),
           S(names[3]));
    for (int i = 0; i < 4; ++i) {
        // This accessor takes a bit mask instead of an index: 1, 2, 4 and 8 for relays A to D.
        image.GetSetPriorityAccessDoor(&value, uint8_t(1 << i), true);
        names[i] = QString::fromLatin1(YesNo(value != 0));
    }
    r += F("%17s:   %-12s %-12s %-12s %-12s\n", "Priority Access", S(names[0]), S(names[1]), S(names[2]),
           S(names[3]));
    for (int c = 1; c <= 4; ++c)
        r += F(" Channel [%c] Name:   ", char('A' + c - 1)) + controller.GetRelayLabel(c, true) + u'\n';
    r += u'\n';

    // Remote devices (record 0 is not a device)
    r += QStringLiteral("Remote Device  Device        Control  Direction  Option  Name\n");
    // Starting at 1 steps over record 0; device 1 begins one record size after the table's offset.
    for (unsigned d = 1; d <= 7; ++d) {
        const int base = TK_OFS_REMOTE_DEVICES + TK_REMOTE_DEVICE_SIZE * int(d);
        const uint8_t flags = image.GetByte(base);
        // Bits 4 to 7 are options where a set bit means N, and bits 0 and 1 are the direction.
        // Flags of 0x21 therefore print direction 1 and the options YNYY.
        auto yn = [flags](int bit) { return (flags >> bit) & 1 ? "N" : "Y"; };
        image.GetSetRemoteDeviceName(&text, int(d), true);
        r += F("    DV[%02u]     ", d) + F("%-14s", S(strRemoteDeviceTypes[image.GetByte(base + 1)])) +
             F("%-9s", S(strRelayChannels[image.GetByte(base + 2)])) +
             F("%-12s", S(strDeviceDirections[flags & 0x03])) + F("%s", yn(4)) + F("%s", yn(5)) +
             F("%s", yn(6)) + F("%-4s", yn(7)) + F("%s\n", S(text));
    }
    r += u'\n';

    // Obstacle transmitters
    r += QStringLiteral("Obstacle Transmitters:   Facility Code   Transmitter ID  Name\n");
    for (int i = 0; i < 2; ++i) {
        uint8_t record[TK_TRANSMITTER_SIZE] = {};
        image.GetSetObstacleTransmitter(record, i, true);
        // The top bit of the first byte marks a slot in use. The record starts out zeroed, so a
        // slot that is not filled in counts as unused.
        if (!(record[0] & 0x80))
            continue;
        // The facility code is the low four bits, the ID two bytes with the high one first: 0x85,
        // 0x01, 0x02 print as facility 5 and ID 258. The largest ID, 65535, still fits the five
        // places.
        r += F("     OBST[%02d]                 %2d            %5d        %s\n", i + 1, record[0] & 0x0F,
               record[1] << 8 | record[2], S(TransmitterName(record)));
    }
}
