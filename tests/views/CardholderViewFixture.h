// An installation opened with its main window and the cardholder tree, shared by the tests of the
// cardholder views.
#pragma once

// An installation opened by the document with its main window, and the helpers that fill the
// cardholder tables; shared by the tests of the cardholder tree and of the cardholder editor.

#include "application/CVApp.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "communication/NetCommandQueue.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "memory_image/TKPageFile.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "support/ViewHostsScope.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"
#include "views/MenuUsers.h"
#include "views/ViewClasses.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <QTreeWidget>

constexpr int kSmallestModule = 40;

// An installation opened by the document, its main window showing the cardholder tree.
class CardholderViewTest : public DocumentTest {
protected:
    // Made before SetUp and destroyed after TearDown, so it is in force for as long as the main
    // window exists.
    CScopedProgramViews m_programViews{CScopedProgramViews::KeepDocumentHost};
    // The setting goes into the file before the document opens it, and the flag is cleared after
    // opening, so a test that finds it set knows its own steps did it. A failed ASSERT ends SetUp
    // early, but TearDown still runs, then with a null m_frame.
    void SetUp() override {
        DocumentTest::SetUp();
        CClock::SetNow(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        const QString cvi = MakeInstallation(QStringLiteral("Quay Street"));
        CIniFile ini(cvi);
        ASSERT_TRUE(ini.WriteInt(QStringLiteral("Installation Settings"),
                                 QStringLiteral("Smallest Memory Module"), kSmallestModule));
        ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
        m_doc.SetDataToProgram(false);
        m_frame = new CMainFrame(&m_doc);
    }
    // The window holds a pointer to m_doc and has to go before the document is torn down. Clock
    // and operator are global and would otherwise carry over into the next test.
    void TearDown() override {
        delete m_frame;
        CClock::SetNow(QDateTime());
        theApp.m_operator = COperator();
        ResetProgramTarget();
        DocumentTest::TearDown();
    }

    // F5: the tree on the left, filled from the tables as they stand.
    CMenuUsers* ShowTree() {
        EXPECT_TRUE(m_frame->OnCommand(ID_VIEW_CARDHOLDER_SETS));
        // The cast gives null when another view fills the pane; the expectation does not stop the
        // test, so callers get that null.
        auto* menu = qobject_cast<CMenuUsers*>(GetPaneWnd(0, 0));
        EXPECT_NE(menu, nullptr);
        return menu;
    }

    // The new id is read back from the row itself: the bookmark leads to the row just written, and
    // the id must be taken before Requery, which leaves that row.
    static int AddSet(const QString& name) {
        CSetUserGroups2& sets = g_setUserGroups2;
        sets.AddNew();
        sets.m_UserGroupeName = name;
        sets.Update();
        sets.SetBookmark(sets.GetLastModifiedBookmark());
        const int id = sets.m_UserGroupeID;
        sets.Requery();
        return id;
    }

    struct Holder {
        const char* last;
        const char* first;
        bool active = true;
        bool neverExpires = true;
        QDateTime expires = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
        bool deleted = false;
    };
    // A deleted cardholder goes into set 0 whatever set was passed, and gets no city, validation
    // groups or card mark.
    static int AddCardholder(int set, const Holder& h) {
        CSetUsers2& users = g_setUsers2;
        users.AddNew();
        users.m_UserGroupeID = h.deleted ? 0 : set;
        users.m_LastName = QString::fromLatin1(h.last);
        users.m_FirstName = QString::fromLatin1(h.first);
        users.m_Active = h.active;
        users.m_NeverExpiers = h.neverExpires;
        users.m_ExpirationDate = h.expires;
        users.m_Deleted = h.deleted;
        if (!h.deleted) {
            users.m_City = QStringLiteral("Portsmouth");
            users.m_ValGrp1 = 3;
            users.m_ValGrp4 = 7;
            users.m_GotCards = true;
        }
        users.Update();
        users.SetBookmark(users.GetLastModifiedBookmark());
        const int id = users.m_UserID;
        users.Requery();
        return id;
    }

    // Moves the current row of the set. A recordset counts only the rows it has visited, so
    // MoveLast must come before the count, and on an empty set it must not be called at all.
    static int RowCount(CRecordset& set) {
        set.Requery();
        if (set.IsBOF() && set.IsEOF())
            return 0;
        set.MoveLast();
        return set.GetRecordCount();
    }

    // Top-level texts, and the child texts of one set.
    static QStringList Texts(const QTreeWidget* tree, const QTreeWidgetItem* parent = nullptr) {
        QStringList texts;
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            texts << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
        return texts;
    }
    // Looks at all levels and takes the first match, so a set and a cardholder with the same text
    // cannot be told apart.
    static QTreeWidgetItem* Find(const QTreeWidget* tree, const QString& text) {
        const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QPushButton* Button(CMenuUsers* menu, int id) {
        return menu->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
    }

    // Each right but the first is given, and the operator is no administrator, so a refusal can
    // come only from the missing right 0. The operator is global; TearDown puts an empty one back.
    static void LogInWithoutCardholderRight() {
        theApp.m_operator.m_nIndex = 0;
        theApp.m_operator.m_bAdministrator = 0;
        for (int& right : theApp.m_operator.m_anRights)
            right = 1;
        theApp.m_operator.m_anRights[0] = 0;
    }

    ScriptedMessageBox m_boxes;
    CMainFrame* m_frame = nullptr;
};
