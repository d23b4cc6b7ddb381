// One controller's settings form over the programmed installation, and byte helpers to compare what
// an edit changed in its image.
#pragma once

// The settings form of one controller over the programmed installation, in a main window whose
// communication form programs it.

#include "communication/UserMessages.h"
#include "database/SetTKNetworks.h"
#include "setup/ProgrammedInstallation.h"
#include "setup/SingleTKSettingForm.h"
#include "views/CommControlForm.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <vector>

// Opened the way the node menu opens it.
class SingleTKSettingFormTest : public ProgrammedInstallationTest {
public:
    void SetUp() override {
        ProgrammedInstallationTest::SetUp();
        ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 1));
        g_setTKNetworks.Edit();
        g_setTKNetworks.m_Active = true;
        g_setTKNetworks.Update();
        ClearLocks();
        m_frame = new CMainFrame(&m_doc);
        m_frame->show();
        m_frame->GetCommForm()->FillNetCombo();
        // The image takes the row's names and address at the first Apply, as after the wizard.
        ASSERT_NE(OpenForm(m_a1), nullptr);
        Apply();
        ASSERT_TRUE(m_frame->OnCommand(ID_VIEW_MENU));
        Program();
        m_imageBase = ReadWholeFile(ImagePath(1));
        m_copyBase = ReadWholeFile(CopyPath(1));
        m_a2Base = ReadWholeFile(CopyPath(2));
        ASSERT_FALSE(m_copyBase.isEmpty());
    }
    void TearDown() override {
        delete m_frame;
        ClearLocks();
        ProgrammedInstallationTest::TearDown();
    }
    static void ClearLocks() {
        for (auto& net : g_bLockBeforeProgramming)
            for (int& lock : net)
                lock = 0;
    }

    CSingleTKSettingForm* OpenForm(long id) {
        m_frame->SetRightPane(2, RUNTIME_CLASS(CSingleTKSettingForm), WM_LOAD_NODE, WPARAM(id));
        m_form = qobject_cast<CSingleTKSettingForm*>(GetPaneWnd(0, 1));
        EXPECT_NE(m_form, nullptr);
        return m_form;
    }
    template <class T = QWidget>
    T* Control(const char* name) const {
        T* control = m_form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void SetText(const char* name, const QString& text) const { Control<QLineEdit>(name)->setText(text); }
    void Choose(const char* name, int index) const { Control<QComboBox>(name)->setCurrentIndex(index); }
    void SelectRelay(int relay) const { Control<QListWidget>("m_lstRelay")->setCurrentRow(relay); }
    QSpinBox* Spin(const char* name) const { return Control<QSpinBox>(name); }
    void Apply() const { Control<QPushButton>("m_buttonApply")->click(); }
    // The communication form's Program button.
    void ProgramButton() const {
        m_frame->GetCommForm()->findChild<QPushButton*>(QStringLiteral("id1323"))->click();
    }
    bool QueuedFor(uint8_t node) {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        return queue.HasNodeCommand(1, node);
    }
    // The same byte into the image file and its last-programmed copy, as if it had been programmed.
    void PokeProgrammed(int offset, uint8_t value) {
        for (const QString& path : {ImagePath(1), CopyPath(1)}) {
            QByteArray bytes = ReadWholeFile(path);
            bytes[offset] = char(value);
            WriteWholeFile(path, bytes);
        }
    }
    void EmptyQueue() {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        ASSERT_TRUE(queue.ClearNetCommands());
    }
    QString RowName(long id, QString CSetTarviks2::*column) const {
        CSetTarviks2 set;
        set.m_strFolder = m_doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database"));
        set.Open();
        EXPECT_TRUE(set.FindFirst(Crit("TarvikID") == qint32(id)));
        return set.*column;
    }
    void SetAccessEntry(long id) {
        ASSERT_TRUE(g_setTarviks2.FindTarvikID(id));
        g_setTarviks2.Edit();
        g_setTarviks2.m_AccessEntry = true;
        g_setTarviks2.Update();
    }

    // An edit through the widgets of controller A1's form, with the answers to its questions; then
    // Apply and Program. What is queued and programmed is checked against bytes.
    struct EditCase {
        const char* name;
        std::function<void(SingleTKSettingFormTest&)> edit;
        std::vector<int> answers;
        ByteMap bytes;     // in the image file and its last-programmed copy
        bool exact = true; // the copy differs nowhere else
        std::function<void(SingleTKSettingFormTest&)> check = nullptr;
    };
    void RunEditCases(const std::vector<EditCase>& cases) {
        m_boxes.AllowOkBoxes();
        for (const EditCase& c : cases) {
            SCOPED_TRACE(c.name);
            m_boxes.Clear();
            const QByteArray copyBefore = ReadWholeFile(CopyPath(1));
            ASSERT_NE(OpenForm(m_a1), nullptr);
            for (int answer : c.answers)
                m_boxes.Answer(answer);
            c.edit(*this);
            Apply();
            const bool toProgram = m_doc.GetDataToProgram();
            ProgramButton();
            EXPECT_EQ(m_boxes.PendingAnswers(), 0u);
            // Program closes the form when there is something to program.
            EXPECT_EQ(GetPaneWnd(0, 1) != m_form, toProgram);
            const QByteArray image = ReadWholeFile(ImagePath(1));
            const QByteArray copy = ReadWholeFile(CopyPath(1));
            for (const auto& [offset, value] : c.bytes) {
                EXPECT_EQ(uint8_t(image[offset]), value) << std::hex << offset;
                EXPECT_EQ(uint8_t(copy[offset]), value) << std::hex << offset;
            }
            if (c.exact) {
                for (const auto& [offset, value] : Diff(copyBefore, copy)) {
                    EXPECT_TRUE(c.bytes.count(offset)) << Show({{offset, value}});
                }
            }
            EXPECT_FALSE(QueuedFor(2));
            EXPECT_EQ(ReadWholeFile(CopyPath(2)), m_a2Base);
            if (c.check)
                c.check(*this);
            EmptyQueue();
        }
    }

    ScriptedMessageBox m_boxes;
    CMainFrame* m_frame = nullptr;
    CSingleTKSettingForm* m_form = nullptr;
    QByteArray m_imageBase, m_copyBase, m_a2Base;
};

// A text padded with blanks to the width of its field.
inline QByteArray Blanked(const char* text, int width) {
    QByteArray bytes(text);
    return bytes + QByteArray(width - bytes.size(), ' ');
}

inline void PutBytes(ByteMap& map, int offset, const QByteArray& bytes) {
    for (int i = 0; i < bytes.size(); ++i)
        map[offset + i] = uint8_t(bytes[i]);
}
