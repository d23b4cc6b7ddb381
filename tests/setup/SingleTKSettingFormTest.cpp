// The controller settings form: its pages, edits that reach only that controller's image, apply,
// cancel and close, subsets, and the event-log size box.
#include "setup/SingleTKSettingForm.h"
#include "communication/UserMessages.h"
#include "database/SetTKNetworks.h"
#include "engine/CommEngine.h"
#include "memory_image/TKNodeSettingsMemory.h"
#include "setup/ControllerFormFixture.h"
#include "setup/NodePageControls.h"
#include "setup/ProgrammedInstallation.h"
#include "setup/TabNames.h"
#include "views/CommControlForm.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/IntEdit.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

// The page texts are compared as one list, so a page that is added, lost or moved fails the test.
TEST_F(SingleTKSettingFormTest, OpensOnTheControllerWithItsPagesInOrder) {
    ASSERT_NE(OpenForm(m_a1), nullptr);
    auto* tabs = Control<QTabWidget>("m_tabs");
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    EXPECT_EQ(texts, (QStringList{"Names", "Relays", "RS-232", "Access Out", "Passwords", "Remote Device",
                                  "Obstacle Transmitters", "Advanced"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(Control<QLineEdit>("m_strChannelA")->text(), QStringLiteral("Front door"));
    EXPECT_EQ(Control<QLineEdit>("m_strInstallationName")->text(), QStringLiteral("Quay Street"));
    EXPECT_EQ(Control<QComboBox>("m_nNetworkAddress")->currentText(), QStringLiteral("1"));

    // An unknown controller: the message, no pages, and Apply writes nothing.
    m_boxes.AllowOkBoxes();
    // OpenForm still gives a form for an unknown ID. The failed load shows in the message box and
    // in the empty tab widget, so a null check alone would not notice it.
    ASSERT_NE(OpenForm(9999), nullptr);
    EXPECT_EQ(m_boxes.Texts(), QStringList{"Error loading Tarvik."});
    EXPECT_EQ(Control<QTabWidget>("m_tabs")->count(), 0);
    Apply();
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(SingleTKSettingFormTest, EditsReachTheImageAndOnlyThatControllerIsProgrammed) {
    // Reads a byte of the starting copy as unsigned, so that values from 0x80 up do not turn
    // negative. It serves the expectations where an edit changes some bits of a byte and must keep
    // the rest.
    const auto base = [&](int offset) { return int(uint8_t(m_copyBase[offset])); };
    ByteMap name, channel, initString;
    PutBytes(name, 0x690, Blanked("Lobby", 24));
    PutBytes(channel, 0x708, Blanked("Garage", 24));
    PutBytes(initString, 0x738, Blanked("ATZ", 24));
    // The init string can be typed once device 2 is chosen, and that choice is stored too, so the
    // expected changes hold this byte besides the 24 of the text.
    initString[0x171] = 2;
    ByteMap passwords;
    // A cleared password is expected as eight zero bytes, not as blanks like the names.
    PutBytes(passwords, 0x160, QByteArray(8, '\0'));
    // Four zero bytes, then "4321": the password sits at the right end of its eight bytes. The
    // fourth zero is written \000 because an octal escape takes up to three digits, and \04321
    // would be read as \043 followed by "21". The length is given because the text starts with
    // zeros.
    PutBytes(passwords, 0x168, QByteArray("\0\0\0\0004321", 8));
    // Each row gives an edit, the answers to the questions it raises and the bytes expected to
    // change, keyed by their offset. Some rows add a check of their own for what the bytes do not
    // show, such as the database row.
    RunEditCases({
        {"controller name",
         [](auto& t) { t.SetText("m_strControllerName", QStringLiteral("Lobby")); },
         {},
         name,
         true,
         [](auto& t) { EXPECT_EQ(t.RowName(t.m_a1, &CSetTarviks2::m_TarvikName), QStringLiteral("Lobby")); }},
        {"channel C",
         [](auto& t) { t.SetText("m_strChannelC", QStringLiteral("Garage")); },
         {},
         channel,
         true,
         [](auto& t) {
             // A channel's name is kept both in the image and in the controller's database row,
             // and one edit has to reach both.
             EXPECT_EQ(t.RowName(t.m_a1, &CSetTarviks2::m_RelayCName), QStringLiteral("Garage"));
         }},
        {"door ajar",
         [](auto& t) { t.SetText("m_nDoorAjarTime", QStringLiteral("45")); },
         {},
         {{0x17, 0x2D}}},
        {"anti-passback and radio",
         [](auto& t) {
             // Both boxes are stored in byte 0x1B, four bits each: index 2 in both gives 0x22.
             t.Choose("m_nAntiPassBackTime", 2);
             t.Choose("m_nRadioDirection", 2);
         },
         {},
         {{0x1B, 0x22}}},
        {"keypad strikes", [](auto& t) { t.Choose("m_nKeypadStrikes", 5); }, {}, {{0x11, 5}}},
        {"priority access",
         [](auto& t) {
             // A and C are bits 0x01 and 0x04 of one byte, so 0x05 is added to what the byte held.
             // click() toggles, so the row relies on both boxes starting unchecked. The word
             // template is needed because t is a generic parameter.
             t.template Control<QCheckBox>("m_bPriorityAccessA")->click();
             t.template Control<QCheckBox>("m_bPriorityAccessC")->click();
         },
         {},
         {{0x7CE, base(0x7CE) | 0x05}},
         true,
         [](auto& t) {
             // The fields of g_setTarviks2 belong to its current row, so the controller must be
             // found before they are read.
             ASSERT_TRUE(g_setTarviks2.FindTarvikID(t.m_a1));
             EXPECT_TRUE(g_setTarviks2.m_EmergA && g_setTarviks2.m_EmergC);
             EXPECT_FALSE(g_setTarviks2.m_EmergB || g_setTarviks2.m_EmergD);
         }},
        {"retained log 1000",
         [](auto& t) { t.Choose("m_nEventLogSize", 2); },
         {IDYES, IDYES},
         {{0x18, 2}, {0x19, 0x03}, {0x1A, 0xEF}},
         false,
         [](auto& t) {
             // Index 2 gives 12 pages, and 12 * 84 - 1 = 1007 = 0x03EF is what the row expects at
             // 0x19 and 0x1A, high byte first.
             CTKPageFile image;
             ASSERT_TRUE(image.OpenImage(t.CopyPath(1), false, 0, 0, nullptr));
             EXPECT_EQ(image.GetChainPageCount(TK_CHAIN_EVENT_LOG), 12);
             // The new log locks and resets the edited controller; the neighbour's flags must stay
             // clear.
             EXPECT_EQ(g_bLockBeforeProgramming[0][0], 1);
             EXPECT_EQ(g_bLockBeforeProgramming[0][1], 0);
             EXPECT_EQ(t.ResetFlags(), (std::vector<bool>{true, false}));
         }},
        {"RS-232 printer", [](auto& t) { t.Choose("m_nDevice", 1); }, {}, {{0x171, 1}}},
        {"init string 1",
         [](auto& t) {
             // The device comes first because the init string box has to be enabled by it before
             // the text is typed.
             t.Choose("m_nDevice", 2);
             EXPECT_TRUE(t.template Control<QLineEdit>("m_strInitString1")->isEnabled());
             t.SetText("m_strInitString1", QStringLiteral("ATZ"));
         },
         {},
         initString},
        {"access out",
         [](auto& t) {
             // Format and mode replace the low four bits of 0x07 and 0x09 and keep the high four.
             // The facility code 300 is 0x012C: 0x01 goes to 0xF1 and 0x2C to 0xF2, and the low
             // byte is repeated at 0x08.
             t.Choose("m_nFormat", 2);
             t.Choose("m_nMode", 2);
             t.SetText("m_nFacilityCode", QStringLiteral("300"));
             t.template Control<QRadioButton>("m_bButtonOffset")->click();
         },
         {},
         {{0x07, (base(0x07) & 0xF0) | 2},
          {0x09, (base(0x09) & 0xF0) | 2},
          {0xF1, 0x01},
          {0xF2, 0x2C},
          {0x08, 0x2C},
          {0x06, 1}}},
        {"passwords",
         [](auto& t) {
             t.SetText("m_strProgramming", QString());
             t.SetText("m_strRemoteAccess", QStringLiteral("4321"));
         },
         {},
         passwords},
        {"remote access too long",
         [](auto& t) { t.SetText("m_strRemoteAccess", QStringLiteral("123456789")); },
         {},
         {},
         true,
         [](auto& t) {
             // Nine characters are one too many: the message appears and, as the row's empty byte
             // list says, nothing changes in the image.
             EXPECT_TRUE(t.m_boxes.Texts().contains(
                 QStringLiteral("Remote Access Password can only be up to 8 characters long")));
         }},
    });
}

// Nothing was applied before the form closes, so the edits are dropped without a question. Once an
// Apply has been made, a later change is asked about, as
// AChangeAfterApplyIsAskedAboutBeforeProgramRebuilds shows.
TEST_F(SingleTKSettingFormTest, ClosingWithoutApplyWritesNothing) {
    ASSERT_NE(OpenForm(m_a1), nullptr);
    SetText("m_strControllerName", QStringLiteral("Lobby"));
    SetText("m_nDoorAjarTime", QStringLiteral("45"));
    ASSERT_TRUE(m_frame->OnCommand(ID_VIEW_MENU));
    EXPECT_EQ(ReadWholeFile(ImagePath(1)), m_imageBase);
    EXPECT_EQ(RowName(m_a1, &CSetTarviks2::m_TarvikName), QString());
    EXPECT_FALSE(m_doc.GetDataToProgram());
    EXPECT_EQ(m_boxes.Count(), 0);
}

TEST_F(SingleTKSettingFormTest, ApplyWithANewNameAsksNothingThenOrAtClosing) {
    ASSERT_NE(OpenForm(m_a1), nullptr);
    SetText("m_strControllerName", QStringLiteral("Lobby"));
    Apply();
    EXPECT_EQ(ReadWholeFile(ImagePath(1)).mid(0x690, 5), QByteArray("Lobby"));
    EXPECT_TRUE(m_doc.GetDataToProgram());
    ASSERT_TRUE(m_frame->OnCommand(ID_VIEW_MENU));
    EXPECT_EQ(m_boxes.Count(), 0);
}

// Apply of a renamed relay channel lights the Program button as the operator sees it; Program puts
// it out again.
TEST_F(SingleTKSettingFormTest, RenamedChannelLightsTheProgramButtonUntilProgrammed) {
    // As at start-up: the form is given the document.
    m_frame->GetCommForm()->OnInitialUpdate(&m_doc);
    auto* button = m_frame->GetCommForm()->findChild<QPushButton*>(QStringLiteral("id1323"));
    // QIcon has no comparison of its own, so the drawn pixels are compared. The icon is fetched
    // anew at each call, since the form may have replaced it.
    const auto picture = [button] { return button->icon().pixmap(32).toImage(); };
    const QImage idle = picture();
    // Makes sure that the picture just taken is the unlit one; the comparisons below mean nothing
    // otherwise.
    ASSERT_FALSE(m_doc.GetDataToProgram());
    ASSERT_NE(OpenForm(m_a1), nullptr);
    SetText("m_strChannelC", QStringLiteral("Garage"));
    Apply();
    EXPECT_TRUE(m_doc.GetDataToProgram());
    EXPECT_NE(picture(), idle);
    EXPECT_TRUE(m_frame->GetCommForm()->IsProgramNeeded());
    ProgramButton();
    EXPECT_FALSE(m_doc.GetDataToProgram());
    EXPECT_EQ(picture(), idle);
    EXPECT_FALSE(m_frame->GetCommForm()->IsProgramNeeded());
    EXPECT_TRUE(QueuedFor(1));
}

// Program replaces the pane before it rebuilds: the closing question decides what is programmed.
TEST_F(SingleTKSettingFormTest, AChangeAfterApplyIsAskedAboutBeforeProgramRebuilds) {
    // With 30 applied and 40 typed afterwards, No programs the applied 30. With 50 applied and 60
    // typed, Yes saves and programs 60.
    struct Case {
        int applied;
        int later;
        int answer;
        int programmed;
    };
    for (const Case& c : {Case{30, 40, IDNO, 30}, Case{50, 60, IDYES, 60}}) {
        SCOPED_TRACE(c.answer);
        // The texts are compared as a whole list, so the question of the round before must be
        // gone.
        m_boxes.Clear();
        ASSERT_NE(OpenForm(m_a1), nullptr);
        SetText("m_nDoorAjarTime", QString::number(c.applied));
        Apply();
        SetText("m_nDoorAjarTime", QString::number(c.later));
        // The answer is set before the button is pressed, because the question comes up while
        // Program is still at work.
        m_boxes.Answer(c.answer);
        ProgramButton();
        EXPECT_EQ(m_boxes.Texts(), QStringList{"The door ajar time has changed.\nSave the changes?"});
        EXPECT_EQ(uint8_t(ReadWholeFile(CopyPath(1))[0x17]), c.programmed);
        EmptyQueue();
    }
}

TEST_F(SingleTKSettingFormTest, CancelAfterApplyAsksNothingAndKeepsWhatApplyWrote) {
    ASSERT_NE(OpenForm(m_a1), nullptr);
    SetText("m_strControllerName", QStringLiteral("Lobby"));
    Apply();
    // This edit is still unapplied when Cancel is pressed. Leaving the form another way would ask
    // about it; Cancel drops it in silence and brings the status form back.
    SetText("m_nDoorAjarTime", QStringLiteral("50"));
    Control<QPushButton>("m_buttonCancel")->click();
    EXPECT_EQ(m_boxes.Count(), 0);
    EXPECT_EQ(GetPaneWnd(0, 1)->objectName(), QStringLiteral("CRPNetworkStatusForm"));
    const QByteArray image = ReadWholeFile(ImagePath(1));
    EXPECT_EQ(image.mid(0x690, 5), QByteArray("Lobby"));
    // The door ajar byte still has its starting value, while the name applied earlier stays in the
    // image.
    EXPECT_EQ(image[0x17], m_imageBase[0x17]);
}

TEST_F(SingleTKSettingFormTest, ASubsetChangeAsksOnceAndReprogramsTheWholeNode) {
    SetAccessEntry(m_a1);
    ASSERT_NE(OpenForm(m_a1), nullptr);
    auto* subsetB = Control<QCheckBox>("m_bSubsetB");
    ASSERT_TRUE(subsetB->isEnabled());
    m_boxes.Answer(IDNO);
    subsetB->click();
    // The click had already ticked the box, so after No the form has to take the tick out again.
    EXPECT_FALSE(subsetB->isChecked());
    EXPECT_EQ(m_boxes.Texts(),
              QStringList{"Changing the directory subset will require reprogramming the entire "
                          "node.\n\nAre you sure you want to make this change?"});
    // No answer is prepared for this click: the question comes once for the open form, even when
    // it was answered with No.
    subsetB->click();
    EXPECT_TRUE(subsetB->isChecked());
    EXPECT_EQ(m_boxes.Count(), 1);

    Apply();
    // Apply removes the controller's copy, and the Program below then queues the whole node, 264
    // commands, not just the changed subset.
    EXPECT_FALSE(QFile::exists(CopyPath(1)));
    ASSERT_TRUE(g_setTarviks2.FindTarvikID(m_a1));
    EXPECT_TRUE(g_setTarviks2.m_SubsetB);
    ProgramButton();
    CNetCommandQueue queue = DocumentQueue(m_doc);
    EXPECT_EQ(queue.CountNetCommands(1), 264);
    EXPECT_FALSE(queue.HasNodeCommand(1, 2));
    EXPECT_EQ(m_boxes.Count(), 1);
}

// A1 with 10 free pages, 4 pages used since programming and the retained log given.
class EventLogBoxTest : public SingleTKSettingFormTest {
public:
    // Must run before OpenForm, since the form takes the log setting and the free pages from the
    // image file.
    void PrepareImage(int logSetting) {
        CTKNodeSettingsMemory image;
        ASSERT_TRUE(image.OpenImage(ImagePath(1), false, 0, 0, nullptr));
        // Uses up pages by adding them to the cardholder chain. It can only bring the number down,
        // so an image with fewer than 10 free pages would stay as it is.
        while (image.GetFreePageCount() > 10) {
            ASSERT_TRUE(image.AppendPage(TK_CHAIN_CARDHOLDERS));
        }
        ASSERT_TRUE(image.GetSetEventLogSize(&logSetting, false, 0, nullptr));
        // The header is written and the file closed here, so that the form finds the prepared
        // state on disk.
        ASSERT_TRUE(image.SaveHeader(&image.m_file));
        image.m_file.close();
        m_doc.m_nUsedPages = 4;
    }
};

TEST_F(EventLogBoxTest, RequestsAndTheirFallBacks) {
    struct Case {
        int old;
        int requested;
        bool fits;
        int shown;
    };
    // 0 None, 1 500 (6 pages), 4 5000 (60 pages), 5 Max.
    const Case cases[] = {
        {0, 4, false, 0}, // beyond 10 free: back to the old "None"
        {1, 4, false, 1}, // beyond 10 free plus 6 of the current log: back to the old, smaller index
        {5, 4, false, 5}, // from "Max" (10 pages) back to "Max"
        {0, 5, true, 0},  // "Max" fits; No restores the old index
    };
    m_boxes.AllowOkBoxes();
    for (const Case& c : cases) {
        // Two digits name the case: 41 is a request for index 4 over the old index 1.
        SCOPED_TRACE(c.requested * 10 + c.old);
        PrepareImage(c.old);
        ASSERT_NE(OpenForm(m_a1), nullptr);
        auto* box = Control<QComboBox>("m_nEventLogSize");
        ASSERT_EQ(box->currentIndex(), c.old);
        m_boxes.Clear();
        // A request that fits raises a question, which needs an answer. A refused one shows a
        // plain OK box, which AllowOkBoxes covers.
        if (c.fits)
            m_boxes.Answer(IDNO);
        // setCurrentIndex emits the change signal just as a user's choice does, so the form's
        // check runs inside this call.
        box->setCurrentIndex(c.requested);
        EXPECT_EQ(m_boxes.Texts(),
                  QStringList{c.fits
                                  ? "This change initializes a new Event Log in the node and deletes any old "
                                    "Event Log.\n\nDo you want to continue?\n"
                                  : "Not enough memory to allocate the requested Event Log."});
        EXPECT_EQ(box->currentIndex(), c.shown);
        // Neither a refusal nor a No may leave the node marked for locking.
        EXPECT_EQ(g_bLockBeforeProgramming[0][0], 0);
    }
    // Index 5 is "Max": 10 free pages less the 4 used gives 6.
    EXPECT_EQ(CTabNames::RequestedLogPages(5, 10, 4), 6);
}

// "Max" on 10 free pages with 4 used takes 6 pages: the node is locked and reset once Yes is given.
TEST_F(EventLogBoxTest, MaxTakesTheFreePagesLessThoseUsed) {
    PrepareImage(0);
    ASSERT_NE(OpenForm(m_a1), nullptr);
    m_boxes.Answer(IDYES);
    Choose("m_nEventLogSize", 5);
    // Lock and reset are already set by the Yes to the choice, before Apply has written anything.
    EXPECT_EQ(g_bLockBeforeProgramming[0][0], 1);
    EXPECT_EQ(ResetFlags(), (std::vector<bool>{true, false}));
    m_boxes.Answer(IDYES); // the image's own question at Apply
    Apply();
    const QByteArray image = ReadWholeFile(ImagePath(1));
    EXPECT_EQ(uint8_t(image[0x18]), 5);
    // 6 * 84 - 1 = 503 = 0x01F7, stored high byte first.
    EXPECT_EQ((uint8_t(image[0x19]) << 8) | uint8_t(image[0x1A]), 6 * 84 - 1);
}

TEST_F(SingleTKSettingFormTest, WithoutRight4EveryControlIsDisabledAndApplyWritesNothing) {
    SetAccessEntry(m_a1);
    // An operator who is no administrator and holds right 1 alone: logged in, but without the
    // right to edit.
    theApp.m_operator.m_nIndex = 1;
    theApp.m_operator.m_bAdministrator = 0;
    theApp.m_operator.m_anRights[0] = 1;
    ASSERT_NE(OpenForm(m_a1), nullptr);
    const QList<QWidget*> controls = m_form->findChild<QTabWidget*>()->findChildren<QWidget*>();
    int checked = 0;
    for (QWidget* control : controls) {
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
            qobject_cast<QAbstractButton*>(control)) {
            // The tab bar has scroll buttons that Qt makes itself. They are no settings and may
            // stay enabled, so they are left out.
            if (qobject_cast<QAbstractButton*>(control) &&
                control->parent()->objectName() == "qt_tabwidget_tabbar")
                continue;
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            ++checked;
        }
    }
    // Without this a search that found no controls would pass, as the loop would have checked
    // nothing.
    EXPECT_GT(checked, 30);
    // Setters work on disabled controls too, so these edits do get into the form, and Apply itself
    // has to hold them back.
    SetText("m_strControllerName", QStringLiteral("Lobby"));
    Control<QCheckBox>("m_bSubsetA")->setChecked(true);
    Choose("m_nDevice", 1);
    Apply();
    ASSERT_TRUE(m_frame->OnCommand(ID_VIEW_MENU));
    EXPECT_EQ(ReadWholeFile(ImagePath(1)), m_imageBase);
    ASSERT_TRUE(g_setTarviks2.FindTarvikID(m_a1));
    EXPECT_FALSE(g_setTarviks2.m_SubsetA);
    EXPECT_EQ(g_setTarviks2.m_TarvikName, QString());
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(SingleTKSettingFormTest, DoorAjarBoxResetsAbove255AndItsUpDownWraps) {
    ASSERT_NE(OpenForm(m_a1), nullptr);
    auto* edit = Control<CIntEdit>("m_nDoorAjarTime");
    edit->clear();
    // Typed key by key: 3 and 30 are within range, and the last 0 makes 300, which is above 255.
    // The box falls back to 0 and selects it, so the next digit typed replaces it.
    QTest::keyClicks(edit, QStringLiteral("300"));
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("0"));
    auto* upDown = Control<CUpDown>("m_spinDoorAjarTime");
    // Down from 0 goes to 255 and Up from 255 to 0, the range of the single byte that holds the
    // time.
    upDown->Down()->click();
    EXPECT_EQ(edit->text(), QStringLiteral("255"));
    upDown->Up()->click();
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
}

} // namespace
