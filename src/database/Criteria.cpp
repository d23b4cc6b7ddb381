// Builds criteria and row orders, quotes only the recordsets' own column names, and stores
// date-times as local wall-clock text whose order is the time order.

#include "database/Criteria.h"

#include "database/DatabaseException.h"

#include <algorithm>

namespace {
bool IsPlainName(const QString& name) {
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}
} // namespace

QString PlainName(const QString& name) {
    QString plain = name;
    if (plain.startsWith(u'[') && plain.endsWith(u']'))
        plain = plain.mid(1, plain.size() - 2);
    if (!IsPlainName(plain))
        throw CDatabaseException(QStringLiteral("Invalid name '%1'.").arg(name));
    return plain;
}

const char kTextCollation[] = "NOCASE1252";

QString CollateText() {
    return QStringLiteral(" COLLATE ") + QLatin1String(kTextCollation);
}

QString QuoteName(const QString& name) {
    // A double-quoted name that no column has would be taken as a text and match quietly.
    return u'[' + PlainName(name) + u']';
}

QDateTime ZeroDateTime() {
    // Built once: making a local date-time asks the time-zone rules each time.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

QVariant DateTimeToStored(const QDateTime& value) {
    const QDateTime v = value.isValid() ? value : ZeroDateTime();
    const QDate d = v.date();
    const QTime t = v.time();
    // Written by hand: this runs once per date column of every row written.
    char text[19];
    auto put = [&](int at, int count, int number) {
        for (int i = at + count - 1; i >= at; --i, number /= 10)
            text[i] = char('0' + number % 10);
    };
    const int year = std::clamp(d.year(), 0, 9999);
    put(0, 4, year);
    text[4] = '-';
    put(5, 2, d.month());
    text[7] = '-';
    put(8, 2, d.day());
    text[10] = ' ';
    put(11, 2, t.hour());
    text[13] = ':';
    put(14, 2, t.minute());
    text[16] = ':';
    put(17, 2, t.second());
    return QString::fromLatin1(text, 19);
}

QDateTime DateTimeFromStored(const QVariant& stored) {
    if (stored.isNull())
        return ZeroDateTime();
    const QString text = stored.toString();
    // Fast path for the form this layer writes.
    if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[13] == u':') {
        auto num = [&](int from, int count) {
            int value = 0;
            for (int i = from; i < from + count; ++i)
                value = value * 10 + text[i].digitValue();
            return value;
        };
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        const QTime t(num(11, 2), num(14, 2), num(17, 2));
        if (d.isValid() && t.isValid())
            return QDateTime(d, t);
    }
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? QDateTime(parsed.date(), parsed.time()) : ZeroDateTime();
}

CSqlValue::CSqlValue(const QDateTime& value) : m_value(DateTimeToStored(value)) {}

CCriteria CCriteria::Join(const CCriteria& a, const CCriteria& b, const char* op) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    CCriteria c;
    c.m_strSql = u'(' + a.m_strSql + QLatin1String(op) + b.m_strSql + u')';
    c.m_values = a.m_values + b.m_values;
    c.m_columns = a.m_columns + b.m_columns;
    return c;
}

CColumnCrit::CColumnCrit(const QString& column) : m_plain(PlainName(column)), m_quoted(QuoteName(column)) {}

CCriteria CColumnCrit::Compare(const char* op, const CSqlValue& v) const {
    CCriteria c;
    // A text compares in the order of finds and sorts; the collation does not touch numbers.
    const bool text = v.Value().typeId() == QMetaType::QString;
    c.m_strSql =
        m_quoted + (text ? CollateText() : QString()) + u' ' + QLatin1String(op) + QLatin1String(" ?");
    c.m_values << v.Value();
    c.m_columns << m_plain;
    return c;
}

CCriteria CColumnCrit::In(const std::vector<CSqlValue>& values) const {
    CCriteria c;
    if (values.empty()) {
        c.m_strSql = QStringLiteral("0");
        return c;
    }
    QString marks;
    bool text = false;
    for (const CSqlValue& v : values) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        c.m_values << v.Value();
        text = text || v.Value().typeId() == QMetaType::QString;
    }
    c.m_strSql = m_quoted + (text ? CollateText() : QString()) + QLatin1String(" IN (") + marks + u')';
    c.m_columns << m_plain;
    return c;
}

CSortSpec& CSortSpec::Then(const QString& column, EOrder order) {
    QuoteName(column); // refuse a bad name now, not at the requery
    m_terms.push_back({column, order});
    return *this;
}

QString CSortSpec::Sql() const {
    QString sql;
    for (const Term& t : m_terms) {
        if (!sql.isEmpty())
            sql += QLatin1String(", ");
        sql += QuoteName(t.column) + (t.order == Desc ? QLatin1String(" DESC") : QLatin1String(" ASC"));
    }
    return sql;
}
