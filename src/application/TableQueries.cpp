// Statements with bound values on a recordset's file, and cardholder names read many keys at a
// time.

#include "application/TableQueries.h"

#include "database/DatabaseException.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"

#include <QVariant>
#include <algorithm>

// Turns a null file into an exception, so callers such as ReadCardholderNames can dereference the
// result unchecked.
std::shared_ptr<CDatabaseFile> FileOf(const CRecordset& set) {
    auto file = set.File();
    if (!file)
        throw CDatabaseException(QStringLiteral("Operation is not allowed when the object is closed."));
    return file;
}

// Values bind by position: their order and number must match the ? marks in sql. Forward-only
// means a caller reads the rows once, with next().
std::unique_ptr<QSqlQuery> Select(CDatabaseFile& file, const QString& sql, const QVariantList& values) {
    auto query = std::make_unique<QSqlQuery>(file.Database());
    query->setForwardOnly(true);
    file.Prepare(*query, sql);
    for (const QVariant& v : values)
        query->addBindValue(v);
    CDatabaseFile::Run(*query);
    return query;
}

std::unordered_map<qint32, CCardholderName> ReadCardholderNames(std::vector<qint32> ids) {
    std::unordered_map<qint32, CCardholderName> holders;
    // std::unique drops only adjacent repeats, so the keys must be sorted first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Without keys the list would read "IN ()", and the Users file need not be open.
    if (ids.empty())
        return holders;
    auto file = FileOf(g_setUsers2);
    // Bounds the bound values in one statement: 1200 distinct keys go out as 500, 500 and 200.
    constexpr size_t CHUNK = 500;
    for (size_t at = 0; at < ids.size(); at += CHUNK) {
        const size_t n = std::min(CHUNK, ids.size() - at);
        QString marks;
        QVariantList values;
        for (size_t i = 0; i < n; ++i) {
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            values.append(ids[at + i]);
        }
        // Only the marks are joined into the text; the keys themselves travel as bound values.
        auto query = Select(
            *file,
            QStringLiteral("SELECT UserID, FirstName, LastName FROM Users WHERE UserID IN (") + marks + u')',
            values);
        while (query->next())
            holders[query->value(0).toInt()] = {query->value(1).toString(), query->value(2).toString()};
    }
    return holders;
}
