// Daylight saving time at each network's local time (the PC's time plus the network's hours offset),
// kept per network so the clock's watch notices the change and the installation's time is set again.

#pragma once

#include <QtGlobal>

class CSetTKNetworks;

// Whether daylight saving time is in force in the PC's time zone at the moment plus the offset.
bool IsDaylightSavingAt(qint64 secsSinceEpoch, int hoursOffset);
// The hours offset of a networks row: the field's low byte, signed.
int NetworkHoursOffset(qint16 field);

// Walks the active networks of the open recordset and stores each one's state at now in
// states[Net - 1]; true when a stored state changed. The recordset's current row is kept; nothing is
// read while a row is being edited or the recordset is closed.
bool UpdateDaylightSavingStates(CSetTKNetworks& set, unsigned char (&states)[8], qint64 now);
