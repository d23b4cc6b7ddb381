// The one place the program asks the time and how long a wait lasts, so tests can set both.

#pragma once

#include <QDateTime>

// The one source of "now" and of timer lengths, so tests can set the time and shorten waits.
class CClock {
public:
    static QDateTime Now();
    // Freezes "now" at the given local time; an invalid value returns to the system clock.
    static void SetNow(const QDateTime& now);
    static void Advance(qint64 seconds);
    // Every time-out and timer passes through here; tests shrink them with a factor below 1.
    static int ScaleMs(int milliseconds);
    static void SetTimerScale(double factor);
    static double TimerScale();

    // Every stored row is a local time. Unless TZ names a zone, the C library looks at the zone
    // file again for each conversion; naming the file the system zone comes from makes it read
    // once. A change of the machine's zone is then seen at the program's next start.
    static void HoldLocalZone();
};
