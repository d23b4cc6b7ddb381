// Whether daylight saving time is in force at a network's local time, and the per-network states.

#include "application/DaylightSaving.h"

#include "database/DatabaseException.h"
#include "database/SetTKNetworks.h"

#include <ctime>

bool IsDaylightSavingAt(qint64 secsSinceEpoch, int hoursOffset) {
    const std::time_t when = std::time_t(secsSinceEpoch + qint64(hoursOffset) * 3600);
    // The zone may have been changed (TZ) since the last call.
    tzset();
    std::tm local{};
    if (!localtime_r(&when, &local))
        return false;
    return local.tm_isdst > 0;
}

int NetworkHoursOffset(qint16 field) {
    return static_cast<qint8>(field & 0xFF);
}

bool UpdateDaylightSavingStates(CSetTKNetworks& set, unsigned char (&states)[8], qint64 now) {
    if (!set.IsOpen() || set.GetEditMode() != CRecordset::dbEditNone)
        return false;
    // A form may be showing a row of this recordset: it finds it where it left it.
    const bool hadRow = !set.IsEOF() && !set.IsBOF() && !set.IsDeleted();
    bool changed = false;
    try {
        const CBookmark current = hadRow ? set.GetBookmark() : 0;
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
            if (!set.m_Active || set.m_Net < 1 || set.m_Net > 8)
                continue;
            const unsigned char state =
                IsDaylightSavingAt(now, NetworkHoursOffset(set.m_HoursOffset)) ? 1 : 0;
            unsigned char& stored = states[set.m_Net - 1];
            if (stored != state) {
                stored = state;
                changed = true;
            }
        }
        if (hadRow)
            set.SetBookmark(current);
        else
            set.MoveFirst();
    } catch (const CDatabaseException&) {
        // The next tick of the clock tries again.
    }
    return changed;
}
