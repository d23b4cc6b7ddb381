// An installation with two controllers and their image files, shared by the block tests.
#pragma once

#include "InstallationBuilder.h"
#include "application/MediaBlocks.h"
#include "application/ProgramHelpers.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "memory_image/TKPageFile.h"
#include "support/ScriptedDialogs.h"
#include "support/ViewHostsScope.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <vector>

// An opened installation with two controllers and their image files, made the active document.
class BlocksTest : public DocumentTest {
protected:
    CScopedProgramViews m_programViews{CScopedProgramViews::KeepDocumentHost};
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Quay Street"))));
        SetActiveDoc(&m_doc);
        for (uint8_t node : {1, 2})
            ASSERT_NE(AddController(m_doc, g_setTarviks2, {.nodeId = 1, .net = 1, .node = node}), 0);
        // As a learned controller leaves it: 128 KB less the header and the pages kept for the log.
        m_doc.m_nSmallestEE = 120;
        m_doc.m_nUsedPages = 0;
    }
    void TearDown() override {
        SetActiveDoc(nullptr);
        ResetProgramTarget();
        DocumentTest::TearDown();
    }

    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString ImageName(int node) { return QString::asprintf("Tarvik1%d.dat", node); }
    QString ImagePath(int node) const { return m_doc.BuildPath(PATH_TARVIKS, ImageName(node)); }

    // Every row of a table as its columns' texts, "|"-joined, in key order.
    static QStringList Rows(CRecordset& set, const QString& sql) {
        QStringList rows;
        QSqlQuery query(set.File()->Database());
        EXPECT_TRUE(query.exec(sql));
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            rows << columns.join(u'|');
        }
        return rows;
    }
    static int Count(CRecordset& set, const QString& sql) {
        QSqlQuery query(set.File()->Database());
        EXPECT_TRUE(query.exec(sql));
        return query.next() ? query.value(0).toInt() : -1;
    }

    qint32 AddCardholder(qint32 id, const QString& first, const QString& last) {
        g_setUsers2.AddNew();
        g_setUsers2.m_UserID = id;
        g_setUsers2.m_FirstName = first;
        g_setUsers2.m_LastName = last;
        g_setUsers2.Update();
        return qint32(g_setUsers2.GetLastModifiedBookmark());
    }
    // Hands the card numbered number to a cardholder, enabled, as the cardholder editor does.
    void GiveCard(int number, qint32 userID) {
        g_setCards.File()->Exec(
            QStringLiteral("UPDATE Cards SET UserID = ?, Suspended = 0 WHERE IDNumber = ?"),
            {userID, number});
        g_setUsers2.File()->Exec(QStringLiteral("UPDATE Users SET GotCards = 1 WHERE UserID = ?"), {userID});
        g_setCards.Requery();
        g_setUsers2.Requery();
    }
};
