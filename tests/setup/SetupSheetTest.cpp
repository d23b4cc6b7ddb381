// The setup sheet's pages and labels follow the logged-in operator's rights.
#include "setup/SetupSheet.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DocumentHost.h"
#include "support/OperatorsFile.h"
#include "support/Printers.h"
#include "support/ScopedState.h"
#include "support/ScriptedDialogs.h"
#include "support/TempSettings.h"

#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Texts in page order, because Tabs() collects them by index and the lists are compared whole. An
// operator who is no administrator gets the same order less "Operators" and "Advanced", and
// holding right 4 adds no page back.
const QStringList kAdministratorTabs = {QStringLiteral("Operators"), QStringLiteral("Dialing"),
                                        QStringLiteral("Database"), QStringLiteral("Account Holder Fields"),
                                        QStringLiteral("Advanced")};
const QStringList kOperatorTabs = {QStringLiteral("Dialing"), QStringLiteral("Database"),
                                   QStringLiteral("Account Holder Fields")};

// Counts the redraws the sheet asks for: OK with a changed label gives one, OK with the same or a
// refused label gives none.
struct CountingHost : IDocumentHost {
    int updates = 0;
    void UpdateAllViews() override { ++updates; }
};

class SetupSheetTest : public ::testing::Test {
protected:
    CSavedValue<CCVApp> m_savedApp{theApp};
    void SetUp() override {
        theApp.m_strProgramFolder = m_settings.Home();
        // The labels at 0 and 1 differ, so a write to the wrong one shows: the cases edit 0 and
        // expect "Car" to stay at 1.
        m_doc.m_astrUserTypeLabel = {QStringLiteral("Badge"), QStringLiteral("Car"), QString(), QString()};
    }
    // A default operator has the administrator's pages, as the first two cases show, so no case's
    // restricted rights outlast the test.
    void TearDown() override { theApp.m_operator = COperator(); }

    static QStringList Tabs(const CSetupSheet& sheet) {
        QStringList tabs;
        for (int i = 0; i < sheet.Tabs()->count(); ++i)
            tabs << sheet.Tabs()->tabText(i);
        return tabs;
    }

    // Runs the command; the sheet's first label edit gets text, then OK.
    void RunSetup(const QString& text) {
        ScriptedDialogs dialogs;
        // The script is set before OnSetup opens the sheet. It copies what the test needs into
        // members while the sheet is open, so nothing has to touch the sheet after OnSetup
        // returns.
        dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
            auto* sheet = qobject_cast<CSetupSheet*>(dialog);
            m_tabs = Tabs(*sheet);
            m_editable = sheet->findChild<QLineEdit*>(QStringLiteral("id1109"))->isEnabled();
            // QLineEdit takes setText even when disabled. Without right 4 "Tag" therefore does get
            // into the box, and the label stays "Badge" only if the sheet itself leaves it out at
            // OK.
            sheet->findChild<QLineEdit*>(QStringLiteral("id1109"))->setText(text);
            sheet->accept();
            return int(QDialog::Accepted);
        });
        CSetupSheet::OnSetup(&m_doc, nullptr);
    }

    TempSettings m_settings;
    CCVDoc m_doc;
    CountingHost m_host;
    // Holds the address of m_host, so it must be declared after it: members are destroyed in
    // reverse order, and the scope ends while the host still exists.
    CScopedHost<IDocumentHost> m_scope{&m_host};
    QStringList m_tabs;
    bool m_editable = false;
};

} // namespace

TEST_F(SetupSheetTest, PagesAndLabelsFollowTheOperatorsRights) {
    const struct {
        const char* who;
        bool administrator;
        std::initializer_list<int> rights;
        QString typed;
        QStringList tabs;
        bool editable;
        QString label;
        int updates;
    } cases[] = {
        {"administrator, unchanged",
         true,
         {},
         QStringLiteral("Badge"),
         kAdministratorTabs,
         true,
         QStringLiteral("Badge"),
         0},
        {"administrator, changed",
         true,
         {},
         QStringLiteral("Key"),
         kAdministratorTabs,
         true,
         QStringLiteral("Key"),
         1},
        {"right 4", false, {4}, QStringLiteral("Fob"), kOperatorTabs, true, QStringLiteral("Fob"), 1},
        {"without right 4",
         false,
         {1, 2},
         QStringLiteral("Tag"),
         kOperatorTabs,
         false,
         QStringLiteral("Badge"),
         0},
    };
    for (const auto& c : cases) {
        // All cases share one document, and the one before may have left "Key" or "Fob" in it.
        // "Badge" must be back first, or the unchanged case would count as a change.
        m_doc.m_astrUserTypeLabel[0] = QStringLiteral("Badge");
        m_host.updates = 0;
        if (c.administrator)
            theApp.m_operator = COperator();
        else
            LogInOperatorWithRights(c.rights);
        RunSetup(c.typed);
        EXPECT_EQ(m_tabs, c.tabs) << c.who;
        EXPECT_EQ(m_editable, c.editable) << c.who;
        EXPECT_EQ(m_doc.m_astrUserTypeLabel[0], c.label) << c.who;
        EXPECT_EQ(m_doc.m_astrUserTypeLabel[1], QStringLiteral("Car")) << c.who;
        EXPECT_EQ(m_host.updates, c.updates) << c.who;
    }
}
