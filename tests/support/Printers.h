// Qt texts, dates and rectangles printed readably in the failures of GoogleTest.
#pragma once

#include <QDate>
#include <QRect>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '[';
    for (const QString& text : texts) {
        PrintTo(text, os);
        *os << ' ';
    }
    *os << ']';
}
inline void PrintTo(const QDate& date, std::ostream* os) {
    *os << date.toString(Qt::ISODate).toStdString();
}
inline void PrintTo(const QRect& rect, std::ostream* os) {
    *os << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}
