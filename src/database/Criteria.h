// Search conditions and row orders for the recordsets, made of the recordsets' own column names and
// bound values, so no text from a form or a controller ever becomes part of a statement.

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>
#include <type_traits>
#include <vector>

// A value that reaches the database engine as a bound parameter, never as text of the statement.
class CSqlValue {
public:
    CSqlValue(bool value) : m_value(qint64(value ? 1 : 0)) {}
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) CSqlValue(T value) : m_value(qint64(value)) {}
    template <typename T>
    requires std::is_enum_v<T> CSqlValue(T value) : m_value(qint64(value)) {}
    CSqlValue(double value) : m_value(value) {}
    CSqlValue(const QString& value) : m_value(value) {}
    CSqlValue(const char* value) : m_value(QString::fromUtf8(value)) {}
    CSqlValue(const QDateTime& value);

    const QVariant& Value() const { return m_value; }

private:
    QVariant m_value;
};

// Date-time values are stored as "yyyy-MM-dd HH:mm:ss" text of the local wall clock, so that
// the text order is the time order.
QVariant DateTimeToStored(const QDateTime& value);
QDateTime DateTimeFromStored(const QVariant& stored);
// The zero date of the record fields: 30 December 1899, midnight.
QDateTime ZeroDateTime();

// Column and table names come from the recordset classes only; anything else is refused. The
// quoted form is one the engine never takes for a text, so a misspelt name is an error.
QString QuoteName(const QString& name);
// The name without the brackets a caller may have put around it.
QString PlainName(const QString& name);
// The collation of text in finds and sorts (Windows-1252 letters without regard to case), registered
// on every connection; " COLLATE <name>" follows a text column or comparison.
extern const char kTextCollation[];
QString CollateText();

// A search condition over columns, operators and bound values.
class CCriteria {
public:
    CCriteria() = default;

    bool IsEmpty() const { return m_strSql.isEmpty(); }
    void Clear() {
        m_strSql.clear();
        m_values.clear();
        m_columns.clear();
    }
    // The condition with '?' for every value, and the values in their order.
    const QString& Sql() const { return m_strSql; }
    const QVariantList& Values() const { return m_values; }
    // Every column the condition names, as plain names.
    const QStringList& Columns() const { return m_columns; }

    bool operator==(const CCriteria& other) const {
        return m_strSql == other.m_strSql && m_values == other.m_values;
    }

    // An empty side leaves the other one alone, so conditions can be built up step by step.
    friend CCriteria operator&&(const CCriteria& a, const CCriteria& b) { return Join(a, b, " AND "); }
    friend CCriteria operator||(const CCriteria& a, const CCriteria& b) { return Join(a, b, " OR "); }

private:
    friend class CColumnCrit;
    static CCriteria Join(const CCriteria& a, const CCriteria& b, const char* op);

    QString m_strSql;
    QVariantList m_values;
    QStringList m_columns;
};

// One column of a criteria: Crit("UserID") == 5 && Crit("Active") == true.
class CColumnCrit {
public:
    explicit CColumnCrit(const QString& column);

    CCriteria operator==(const CSqlValue& v) const { return Compare("=", v); }
    CCriteria operator!=(const CSqlValue& v) const { return Compare("<>", v); }
    CCriteria operator<(const CSqlValue& v) const { return Compare("<", v); }
    CCriteria operator>(const CSqlValue& v) const { return Compare(">", v); }
    CCriteria operator<=(const CSqlValue& v) const { return Compare("<=", v); }
    CCriteria operator>=(const CSqlValue& v) const { return Compare(">=", v); }

    CCriteria In(std::initializer_list<CSqlValue> values) const {
        return In(std::vector<CSqlValue>(values.begin(), values.end()));
    }
    CCriteria In(const std::vector<CSqlValue>& values) const;
    template <typename Container>
    requires(!std::is_same_v<Container, std::vector<CSqlValue>>) CCriteria In(const Container& values)
    const {
        std::vector<CSqlValue> list;
        for (const auto& v : values)
            list.emplace_back(v);
        return In(list);
    }

private:
    CCriteria Compare(const char* op, const CSqlValue& v) const;

    QString m_plain;
    QString m_quoted;
};

inline CColumnCrit Crit(const QString& column) {
    return CColumnCrit(column);
}
inline CColumnCrit Crit(const char* column) {
    return CColumnCrit(QString::fromLatin1(column));
}

// The order of a recordset's rows: columns, each ascending or descending.
class CSortSpec {
public:
    enum EOrder { Asc, Desc };
    struct Term {
        QString column;
        EOrder order;
    };

    CSortSpec() = default;
    CSortSpec& Then(const QString& column, EOrder order = Asc);

    bool IsEmpty() const { return m_terms.empty(); }
    void Clear() { m_terms.clear(); }
    const std::vector<Term>& Terms() const { return m_terms; }
    QString Sql() const;

private:
    std::vector<Term> m_terms;
};

inline CSortSpec SortBy(const QString& column, CSortSpec::EOrder order = CSortSpec::Asc) {
    return CSortSpec().Then(column, order);
}
