// Upkeep of the open installation's databases, behind the Database page of the program setup:
// compacting every file (with the purge of deleted entry codes and the freeing of the media chains
// in every controller image), clearing the event log, and moving the older events into an archive
// of the "Event Logs" folder. Every operation reports to the operator itself.

#pragma once

#include <QDate>
#include <QString>

class CCVDoc;

// The date field's text for a date: month, day and two-digit year, "%.2d/%.2d/%.2d".
QString SplitDateText(const QDate& date);
// The date of an MM/DD/YY text (years 30-99 are 1930-1999, 00-29 are 2000-2029); invalid otherwise.
QDate ParseSplitDate(const QString& text);

// Compacts the installation's databases in their order; the installation is open and whole
// afterwards in every case, and marked for programming as soon as a chain was freed. False when a
// step failed beyond its own guard.
bool OptimizeDatabases(CCVDoc& doc);
// Deletes every event-log row in one transaction; says "Event Log Cleared." only on success.
bool ClearEventLog(CCVDoc& doc);
// Moves the events at or before midnight at the start of the date text's day into
// "Event Logs/<earliest %m %d %y> - <date %m %d %y>.mdb". No event leaves the live log before
// its archive is complete under that name, and an existing archive is never replaced.
bool SplitEventLog(CCVDoc& doc, const QString& dateText);
