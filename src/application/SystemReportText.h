// The text helpers shared by the units that write the installation settings report.

#pragma once

#include "memory_image/TKConstants.h"
#include "platform/Codec1252.h"

#include <QString>

#include <cstdint>

namespace SystemReportText {

// Every password prints as this.
inline constexpr const char* kMasked = "******";

// printf-style formatting; Qt pads %-24s by characters, so names outside ASCII keep their columns.
template <typename... Args>
QString F(const char* format, Args... args) {
    return QString::asprintf(format, args...);
}

// The name of a transmitter record (bytes 8 on, up to a zero byte), empty when its name flag is clear.
inline QString TransmitterName(const uint8_t* record) {
    if (!(record[0] & 0x10))
        return QString();
    const char* text = reinterpret_cast<const char*>(record + TK_TRANSMITTER_NAME);
    return FromCp1252(text, int(qstrnlen(text, TK_TRANSMITTER_SIZE - TK_TRANSMITTER_NAME)));
}

// The rows of a table opened on its own, so the report never moves the rows the forms stand on.
template <class Set>
void OpenOwn(Set& set, const QString& folder) {
    set.m_strFolder = folder;
    set.Open();
}

} // namespace SystemReportText
