// The texts of each setting's codes, in code order; every list is complete before any constructor
// of the program runs.

#include "database/OptionLists.h"

// Plain character arrays: the lists are complete before any constructor of the program runs.
namespace {
// Ties each array of setting texts to a COptionList that holds a pointer to the array and its
// length, with the length taken from the array's type, so a text added at the end raises Count()
// with no other edit here. A code is a position in its array: Text(n) builds a QString from entry
// n and gives a null QString for a code below 0 or past the end. Reordering an array, or inserting
// in its middle, changes the meaning of codes already stored.
constexpr const char* kTransmitterButtons[] = {"None",         "Any",        "Left",        "Right",
                                               "Top",          "Top & Left", "Top & Right", "Bottom Left",
                                               "Bottom Right", "Keypad"};
constexpr const char* kBrightness[] = {"High", "Medium", "Low", "Dim"};
constexpr const char* kRelayChannels[] = {"Relay A", "Relay B", "Relay C", "Relay D", "Buttons"};
constexpr const char* kTimingModes[] = {"Time", "Pulse", "Toggle", "Latch"};
// From code 1 on the digits run downwards: the text is 10 minus the code, so code 1 reads "9" and
// code 10 reads "0".
constexpr const char* kPbxDigits[] = {"Off", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"};
// Codes 1 to 9 match their digit; code 0 is "None", so digit 0 has no code here.
constexpr const char* kTelephoneDigits[] = {"None", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
// The text is the code plus one: code 0 reads "1" and code 3 reads "4".
constexpr const char* kDirectoryCodeLengths[] = {"1", "2", "3", "4"};
// Codes start at 0, so a QDate month of 1 to 12 needs 1 taken off first.
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
// Sunday is code 0, while QDate::dayOfWeek() gives 7 for Sunday, which lies past this list.
constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
constexpr const char* kRelayFunctions[] = {"Control", "Shunt", "Alarm", "Obstacle", "CCTV", "None"};
constexpr const char* kSerialDevices[] = {"Off", "Printer", "Modem", "Terminal", "PC"};
constexpr const char* kAccessOutModes[] = {"Validation", "Pass Through Transmitter ID",
                                           "Pass Through Sequence ID"};
constexpr const char* kAccessOutFormats[] = {"Access Out Disabled", "Wiegand26", "Wiegand30", "Wiegand31"};
// Wiegand31 is code 6 and Wiegand30 code 7, the reverse of their order in kAccessOutFormats, so
// codes of the two lists cannot be exchanged.
constexpr const char* kRemoteDeviceTypes[] = {"None",  "Keypad", "Wiegand26", "Radio",
                                              "Relay", "Phone",  "Wiegand31", "Wiegand30"};
constexpr const char* kDeviceDirections[] = {"None", "In", "Out", "Neutral"};
constexpr const char* kAntipassbackTimes[] = {"None", "1 min", "2 min", "3 min", "4 min"};
constexpr const char* kRadioDirections[] = {"None", "In", "Out", "Neutral"};
// The code is a position, not a size: code 3 reads "2000".
constexpr const char* kEventLogSizes[] = {"None", "500", "1000", "2000", "5000", "Max"};
constexpr const char* kConnections[] = {"Modem", "COM1", "COM2", "COM3", "COM4"};
constexpr const char* kPrivileges[] = {"Work with Cardholders and Media",    "Report Generation",
                                       "Backup, Restore and Migrate",        "Monitor and Control doors",
                                       "Configure the current Installation", "All Global Programming"};
// Holds the same texts as kPrivileges in a separate array, so a change to one does not reach the
// other.
constexpr const char* kPrivilegeNames[] = {"Work with Cardholders and Media",    "Report Generation",
                                           "Backup, Restore and Migrate",        "Monitor and Control doors",
                                           "Configure the current Installation", "All Global Programming"};
} // namespace

// With constinit, a constructor that could not run at compile time would fail the build. The
// extern declarations in the header give these const objects external linkage.
constinit const COptionList strTransmitterButtons(kTransmitterButtons);
constinit const COptionList strBrightness(kBrightness);
constinit const COptionList strRelayChannels(kRelayChannels);
constinit const COptionList strTimingModes(kTimingModes);
constinit const COptionList strPbxDigits(kPbxDigits);
constinit const COptionList strTelephoneDigits(kTelephoneDigits);
constinit const COptionList strDirectoryCodeLengths(kDirectoryCodeLengths);
constinit const COptionList strMonths(kMonths);
constinit const COptionList strDays(kDays);
constinit const COptionList strRelayFunctions(kRelayFunctions);
constinit const COptionList strSerialDevices(kSerialDevices);
constinit const COptionList strAccessOutModes(kAccessOutModes);
constinit const COptionList strAccessOutFormats(kAccessOutFormats);
constinit const COptionList strRemoteDeviceTypes(kRemoteDeviceTypes);
constinit const COptionList strDeviceDirections(kDeviceDirections);
constinit const COptionList strAntipassbackTimes(kAntipassbackTimes);
constinit const COptionList strRadioDirections(kRadioDirections);
constinit const COptionList strEventLogSizes(kEventLogSizes);
constinit const COptionList strConnections(kConnections);
constinit const COptionList strPrivileges(kPrivileges);
constinit const COptionList strPrivilegeNames(kPrivilegeNames);
