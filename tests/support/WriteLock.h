// Another program's write lock on a database file, for tests of what a locked file does.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <gtest/gtest.h>

// Another program holding a write lock on a database file: readers go on, writers fail.
class CWriteLock {
public:
    explicit CWriteLock(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    ~CWriteLock() {
        {
            QSqlDatabase db = QSqlDatabase::database(kName);
            QSqlQuery(QStringLiteral("ROLLBACK"), db);
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }
    CWriteLock(const CWriteLock&) = delete;
    CWriteLock& operator=(const CWriteLock&) = delete;

private:
    static inline const QString kName = QStringLiteral("test-write-lock");
};
