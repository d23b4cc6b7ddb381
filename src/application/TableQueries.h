// Statements on the files behind the global recordsets, for table work that reads or writes many
// rows at once or must not depend on a filter a form left on a shared recordset.

#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QtGlobal>
#include <memory>
#include <unordered_map>
#include <vector>

class CDatabaseFile;
class CRecordset;

// The open file of a recordset; throws when it is closed.
std::shared_ptr<CDatabaseFile> FileOf(const CRecordset& set);
// A forward-only statement run with its bound values, ready to be read.
std::unique_ptr<QSqlQuery> Select(CDatabaseFile& file, const QString& sql, const QVariantList& values);

struct CCardholderName {
    QString first;
    QString last;
};
// Names of the cardholders with these keys, read in a few statements of many keys each; a key
// without a row is missing from the answer.
std::unordered_map<qint32, CCardholderName> ReadCardholderNames(std::vector<qint32> ids);

// Sets bHolderFound and the names of every row whose nUserID (not 0) names a cardholder; holders
// are the keys to read.
template <class Row>
void FillCardholderNames(std::vector<Row>& rows, std::vector<qint32> holders) {
    const auto names = ReadCardholderNames(std::move(holders));
    for (Row& row : rows) {
        const auto it = names.find(row.nUserID);
        if (row.nUserID != 0 && it != names.end()) {
            row.bHolderFound = true;
            row.strFirstName = it->second.first;
            row.strLastName = it->second.last;
        }
    }
}
