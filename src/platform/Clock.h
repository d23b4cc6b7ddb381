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
};
