// What the INI file and settings store tests write into their scratch files before they start.
#pragma once

#include "platform/SettingsStore.h"

#include <QString>

// The operators' sections an INI file opens with, as the Windows program wrote them: a comment,
// blanks around a value, a blank line and a section and a key in other cases.
constexpr char kOperatorSections[] = "; Operators of this site\r\n"
                                     "[Operator 0]\r\n"
                                     "Name=John Smith, Jr.\r\n"
                                     "Password =  open sesame  \r\n"
                                     "Administrator=1\r\n"
                                     "\r\n"
                                     "[operator 1]\r\n"
                                     "NAME=Mary\r\n";

// A text with a backslash, a number and a negative one, in two keys of the store.
inline void WriteSampleSettings(CSettingsStore& store) {
    store.WriteString(QStringLiteral("Options"), QStringLiteral("Default Location of Backups"),
                      QStringLiteral("C:\\Data"));
    store.WriteInt(QStringLiteral("Setup"), QStringLiteral("Selected events"), 10);
    store.WriteInt(QStringLiteral("Setup"), QStringLiteral("Monitored events"), -1);
}
