#include "views/DateTimeCtrlEx.h"

#include "platform/Clock.h"

#include <QLocale>

CDateTimeCtrlEx::CDateTimeCtrlEx(QWidget* parent) : QDateTimeEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
}

QDateTime CDateTimeCtrlEx::RangeEnd() {
    return QDateTime(QDate(2088, 12, 31), QTime(0, 0, 0));
}

void CDateTimeCtrlEx::SetRangeFromNow() {
    const QDateTime now = CClock::Now();
    setDateTimeRange(now, RangeEnd());
    setDateTime(now);
}
