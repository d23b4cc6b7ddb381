// The global settings form over the programmed installation, applied and programmed once, so that a
// test sees only the bytes its own edit changes.
#pragma once

// The global settings form over the programmed installation, for the tests of its pages: controller
// A2 has the telephone-entry panel, and the form has been applied once and programmed before the
// bytes of GlobalSettings.dat and of both last-programmed copies are kept as the baseline.

#include "engine/CommEngine.h"
#include "setup/NetworkSettingDlg.h"
#include "setup/ProgrammedInstallation.h"
#include "setup/TabDoorSchedules.h"
#include "setup/TabTimeZones.h"
#include "setup/TabValidationGroups.h"
#include "support/Files.h"
#include "support/Printers.h"
#include "support/ScriptedMessageBox.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"
#include "views/ReadOnlyButton.h"
#include "views/TZ.h"
#include "views/ToolTipHelper.h"
#include "views/ViewClasses.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

class GlobalSettingsFormTest : public ProgrammedInstallationTest {
public:
    void SetUp() override {
        ProgrammedInstallationTest::SetUp();
        CSetTarviks2& set = g_setTarviks2;
        ASSERT_TRUE(set.FindFirst(Crit("TarvikID") == qint32(m_a2)));
        set.Edit();
        set.m_AccessEntry = true;
        set.Update();
        // A new image holds blanks where the Brightfob page stores zeros: the first Apply changes them.
        OpenForm();
        Apply();
        delete m_form;
        m_form = nullptr;
        Program();
        m_globalBase = ReadWholeFile(GlobalPath());
        m_a1Base = ReadWholeFile(CopyPath(1));
        m_a2Base = ReadWholeFile(CopyPath(2));
        ASSERT_FALSE(m_a1Base.isEmpty());
    }
    void TearDown() override {
        delete m_form;
        ProgrammedInstallationTest::TearDown();
    }

    void OpenForm() {
        delete m_form;
        m_form = new CNetworkSettingDlg;
        m_form->resize(760, 560);
        m_form->show();
    }
    template <class T>
    T* Control(QWidget* page, const QString& name) const {
        T* control = page->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    void Apply() { Control<QPushButton>(m_form, QStringLiteral("id1575"))->click(); }

    // Back to the programmed baseline: the form gone, GlobalSettings.dat as it was, programmed again.
    void Restore() {
        delete m_form;
        m_form = nullptr;
        QFile global(GlobalPath());
        ASSERT_TRUE(global.open(QIODevice::WriteOnly));
        global.write(m_globalBase);
        global.close();
        ASSERT_TRUE(m_doc.LoadSaveGlobalSettings(true, false));
        Program();
        m_boxes.Clear();
    }

    // The door-list entry of a label prefix ("[A1A]").
    QListWidgetItem* Door(const QString& prefix) const {
        QListWidget* list = m_form->m_pTabDoorSchedules->findChild<QListWidget*>(QStringLiteral("id1283"));
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().startsWith(prefix))
                return list->item(row);
        ADD_FAILURE() << prefix.toStdString();
        return nullptr;
    }
    void ChooseSchedule(int schedule) const {
        m_form->m_pTabDoorSchedules->findChild<QComboBox*>(QStringLiteral("id1101"))
            ->setCurrentIndex(schedule - 1);
    }

    // DoorScheduleA..D of a controller as stored.
    std::array<int, 4> StoredSchedules(long id) const {
        CSetTarviks2 set;
        set.m_strFolder = m_doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));
        set.Open();
        EXPECT_TRUE(set.FindFirst(Crit("TarvikID") == qint32(id)));
        return {uint16_t(set.m_DoorScheduleA), uint16_t(set.m_DoorScheduleB), uint16_t(set.m_DoorScheduleC),
                uint16_t(set.m_DoorScheduleD)};
    }

    ScriptedMessageBox m_boxes;
    CCommEngine m_engine; // the reset-after-programming walk
    CNetworkSettingDlg* m_form = nullptr;
    QByteArray m_globalBase, m_a1Base, m_a2Base;
};
