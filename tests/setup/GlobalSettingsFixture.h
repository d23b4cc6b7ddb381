#pragma once

// A programmed installation for the tests of the global settings form: controllers A1 and A2 of
// 128 KB, one Apply of the form and one Program, the queue emptied; the bytes of GlobalSettings.dat
// and of both last-programmed copies kept as the baseline.

#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "communication/NetCommandQueue.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTarviks2.h"
#include "document/DocumentFixture.h"
#include "engine/CommEngine.h"
#include "memory_image/TKPageFile.h"
#include "setup/NetworkSettingDlg.h"
#include "setup/TabDoorSchedules.h"
#include "setup/TabTimeZones.h"
#include "setup/TabValidationGroups.h"
#include "support/Printers.h"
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
#include <map>
#include <memory>

using ByteMap = std::map<int, int>;

// The offsets where after differs from before, with after's byte.
inline ByteMap Diff(const QByteArray& before, const QByteArray& after) {
    ByteMap diff;
    for (int i = 0; i < std::max(before.size(), after.size()); ++i) {
        const int b = i < before.size() ? uint8_t(before[i]) : -1;
        const int a = i < after.size() ? uint8_t(after[i]) : -1;
        if (a != b)
            diff[i] = a;
    }
    return diff;
}

inline std::string Show(const ByteMap& map) {
    std::string text;
    for (const auto& [offset, value] : map)
        text += QString::asprintf("%04X=%02X ", offset, value).toStdString();
    return text;
}

// A programmed installation: controllers A1 and A2 of 128 KB (A2 with the telephone-entry panel),
// the form applied once and programmed once, the queue emptied.
class GlobalSettingsFormTest : public DocumentTest {
public:
    void SetUp() override {
        DocumentTest::SetUp();
        ResetProgramTarget();
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Quay Street"))));
        m_a1 = AddController(1, QStringLiteral("Front door"));
        m_a2 = AddController(2, QStringLiteral("Gate"), true);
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
        theApp.m_operator = COperator();
        ResetProgramTarget();
        DocumentTest::TearDown();
    }

    long AddController(int node, const QString& relayA, bool accessEntry = false) {
        CSetTarviks2& set = g_setTarviks2;
        set.AddNew();
        set.m_AccessEntry = accessEntry;
        set.m_NodeID = 1;
        set.m_NetAddress = 1;
        set.m_NodeAddress = node;
        set.m_RelayAName = relayA;
        const QString fileName = QString::asprintf("Tarvik1%d.dat", node);
        set.m_FileName = fileName;
        set.Update();
        CTKPageFile image;
        EXPECT_TRUE(image.OpenImage(m_doc.BuildPath(PATH_TARVIKS, fileName), true, TK_SIZE_128K,
                                    uint8_t(0x10 | node), "1.0"));
        return long(set.GetLastModifiedBookmark());
    }

    // Program's off-line half: rebuild, queue what changed; the queue is then emptied as if sent.
    void Program() {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        const CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
        m_doc.SetDataToProgram(true);
        ASSERT_TRUE(ProgramControllers(services, 0));
        ASSERT_TRUE(queue.ClearNetCommands());
    }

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

    QString GlobalPath() const { return m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat")); }
    QString CopyPath(int node) const {
        return m_doc.BuildPath(PATH_LAST_PROGRAMMED, QString::asprintf("Tarvik1%d.dat", node));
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
    std::vector<bool> ResetFlags() const {
        std::vector<bool> flags;
        CSetTarviks2& set = g_setTarviks2;
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext())
            flags.push_back(set.m_ResetAfterProgram);
        return flags;
    }
    void ClearResetFlags() const {
        CSetTarviks2& set = g_setTarviks2;
        for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
            set.Edit();
            set.m_ResetAfterProgram = false;
            set.Update();
        }
    }

    ScriptedMessageBox m_boxes;
    CCommEngine m_engine; // the reset-after-programming walk
    CNetworkSettingDlg* m_form = nullptr;
    long m_a1 = 0;
    long m_a2 = 0;
    QByteArray m_globalBase, m_a1Base, m_a2Base;
};
