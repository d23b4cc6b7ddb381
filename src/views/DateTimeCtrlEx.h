// The date picker of expiration dates: SetRangeFromNow allows today up to the end of 2088 and sets
// today, so no expiry can be chosen in the past or beyond what the controllers store.

#pragma once

#include <QDateTimeEdit>

class CDateTimeCtrlEx : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit CDateTimeCtrlEx(QWidget* parent = nullptr);

    // Range from now (the program clock) to 31 December 2088, 00:00:00; the value becomes now.
    void SetRangeFromNow();
    static QDateTime RangeEnd();
    // What the picker offers where no date was ever set: midnight a year from today (the program
    // clock), within the range.
    static QDateTime DefaultExpiry();

    // Wide enough for every date of the display format, not only for the ends of the range (a
    // long format of "Saturday" or "September" is wider than those of the range's ends).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int ExtraWidthForWidestDate() const;
};
