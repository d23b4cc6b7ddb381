// The expiration-date picker: its range runs from now to the last day the controllers can store,
// so no expiry is picked in the past or out of their reach.

#include "views/DateTimeCtrlEx.h"

#include "platform/Clock.h"

#include <QLocale>

#include <algorithm>

CDateTimeCtrlEx::CDateTimeCtrlEx(QWidget* parent) : QDateTimeEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
}

QDateTime CDateTimeCtrlEx::RangeEnd() {
    return QDateTime(QDate(2088, 12, 31), QTime(0, 0, 0));
}

QDateTime CDateTimeCtrlEx::DefaultExpiry() {
    return std::min(QDateTime(CClock::Now().date().addYears(1), QTime(0, 0)), RangeEnd());
}

void CDateTimeCtrlEx::SetRangeFromNow() {
    const QDateTime now = CClock::Now();
    setDateTimeRange(now, RangeEnd());
    setDateTime(now);
}
