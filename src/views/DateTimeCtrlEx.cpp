// The expiration-date picker: its range runs from now to the last day the controllers can store,
// so no expiry is picked in the past or out of their reach.

#include "views/DateTimeCtrlEx.h"

#include "platform/Clock.h"

#include <QFontMetrics>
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

int CDateTimeCtrlEx::ExtraWidthForWidestDate() const {
    // The base hint measures the texts of the range's ends; every weekday in every month, with
    // two-digit days, covers the widest names the format can show.
    const QFontMetrics metrics(fontMetrics());
    const int ends = std::max(metrics.horizontalAdvance(textFromDateTime(minimumDateTime())),
                              metrics.horizontalAdvance(textFromDateTime(maximumDateTime())));
    int widest = ends;
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day)
            widest = std::max(widest, metrics.horizontalAdvance(
                                          textFromDateTime(QDateTime(QDate(2088, month, day), QTime(0, 0)))));
    return widest - ends;
}

QSize CDateTimeCtrlEx::sizeHint() const {
    return QDateTimeEdit::sizeHint() + QSize(ExtraWidthForWidestDate(), 0);
}

QSize CDateTimeCtrlEx::minimumSizeHint() const {
    return QDateTimeEdit::minimumSizeHint() + QSize(ExtraWidthForWidestDate(), 0);
}
