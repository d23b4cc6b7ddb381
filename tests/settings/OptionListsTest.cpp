// The option lists of the settings forms: every code named with its text, and codes outside a list.
#include "database/OptionLists.h"
#include "support/Printers.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Collects the text of codes 0 to Count() - 1 in order, so index n of the result is the text of
// code n. Comparing it with a plain list therefore checks the number of entries, their order and
// their spelling in one go.
QStringList Entries(const COptionList& list) {
    QStringList entries;
    for (int code = 0; code < list.Count(); ++code)
        entries << list[code];
    return entries;
}

// Expected for both strPrivileges and strPrivilegeNames, so the two lists must stay identical;
// changing the texts of just one of them fails its row below.
const QStringList kPrivilegeTexts = {"Work with Cardholders and Media",    "Report Generation",
                                     "Backup, Restore and Migrate",        "Monitor and Control doors",
                                     "Configure the current Installation", "All Global Programming"};
} // namespace

// Every text is shown or stored somewhere (reports, forms, the operators file keys): they must match
// character for character, and each code must land on its own entry.
TEST(OptionListsTest, EveryListNamesEachCodeWithItsText) {
    struct Case {
        const char* name;
        // A reference, so each row reads the program's own list rather than a copy of it.
        const COptionList& list;
        QStringList expected;
    } cases[] = {
        {"buttons",
         strTransmitterButtons,
         {"None", "Any", "Left", "Right", "Top", "Top & Left", "Top & Right", "Bottom Left", "Bottom Right",
          "Keypad"}},
        {"brightness", strBrightness, {"High", "Medium", "Low", "Dim"}},
        {"relay channels", strRelayChannels, {"Relay A", "Relay B", "Relay C", "Relay D", "Buttons"}},
        {"timing modes", strTimingModes, {"Time", "Pulse", "Toggle", "Latch"}},
        {"pbx digits", strPbxDigits, {"Off", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}},
        {"telephone digits", strTelephoneDigits, {"None", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"code lengths", strDirectoryCodeLengths, {"1", "2", "3", "4"}},
        {"months",
         strMonths,
         {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"}},
        {"days", strDays, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
        {"relay functions", strRelayFunctions, {"Control", "Shunt", "Alarm", "Obstacle", "CCTV", "None"}},
        {"serial devices", strSerialDevices, {"Off", "Printer", "Modem", "Terminal", "PC"}},
        {"access out modes",
         strAccessOutModes,
         {"Validation", "Pass Through Transmitter ID", "Pass Through Sequence ID"}},
        {"access out formats",
         strAccessOutFormats,
         {"Access Out Disabled", "Wiegand26", "Wiegand30", "Wiegand31"}},
        {"remote device types",
         strRemoteDeviceTypes,
         {"None", "Keypad", "Wiegand26", "Radio", "Relay", "Phone", "Wiegand31", "Wiegand30"}},
        {"device directions", strDeviceDirections, {"None", "In", "Out", "Neutral"}},
        {"anti-pass-back", strAntipassbackTimes, {"None", "1 min", "2 min", "3 min", "4 min"}},
        {"radio directions", strRadioDirections, {"None", "In", "Out", "Neutral"}},
        {"event log sizes", strEventLogSizes, {"None", "500", "1000", "2000", "5000", "Max"}},
        {"connections", strConnections, {"Modem", "COM1", "COM2", "COM3", "COM4"}},
        {"privileges", strPrivileges, kPrivilegeTexts},
        {"privilege names", strPrivilegeNames, kPrivilegeTexts},
    };
    // EXPECT lets the loop go on after a wrong list, and the name says which row failed, since the
    // comparison alone shows only texts.
    for (const Case& c : cases)
        EXPECT_EQ(Entries(c.list), c.expected) << c.name;
}

// Probes the edges of lists of different lengths. strPbxDigits has eleven entries: code 10 is the
// last and gives "0", while 11 is the first one outside and gives an empty text. Note that code
// and text differ there, as code 1 is "9".
TEST(OptionListsTest, CodesOutsideAListNameNothing) {
    struct Case {
        const COptionList& list;
        // Signed, so that a code below the list, such as -1, can be tried as well as one past its
        // end.
        int code;
        const char* expected;
    } cases[] = {
        {strPbxDigits, 0, "Off"},
        {strPbxDigits, 1, "9"},
        {strPbxDigits, 10, "0"},
        {strPbxDigits, 11, ""},
        {strDirectoryCodeLengths, 2, "3"},
        {strDays, 0, "Sunday"},
        {strMonths, -1, ""},
        {strMonths, 12, ""},
        {strEventLogSizes, 6, ""},
        {strTransmitterButtons, 255, ""},
        {strTimingModes, 4, ""},
    };
    // Text() must answer any int, unlike the loop above, which stays within Count(). An empty and
    // a null QString compare equal, so either passes where "" is expected. Code 0 occurs twice in
    // the table; the expected text in the failure tells the two rows apart.
    for (const Case& c : cases)
        EXPECT_EQ(c.list.Text(c.code), QString::fromLatin1(c.expected)) << c.code;
}
