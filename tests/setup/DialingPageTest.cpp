// The Dialing page: which configured modems it offers, what the sheet stores, and the dialling rules
// its properties dialog sets reaching tksim's modem.
#include "SimLink.h"
#include "SimNetwork.h"
#include "application/CVApp.h"
#include "communication/Modem.h"
#include "communication/UserMessages.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "setup/DlgDialingProperties.h"
#include "setup/SetupSheet.h"
#include "setup/TabCVModemProberties.h"
#include "support/OperatorsFile.h"
#include "support/PtyPair.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/SetupScope.h"
#include "support/TempSettings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Drives the modem page of the setup sheet without a user: scripted steps stand in for dialogs and
// message boxes, and the results are read from theApp's program settings, from the settings store
// and from the commands a simulated modem received. Some tests open the entire sheet through
// CSetupSheet::OnSetup; the others build the page alone, set m_nSelectedLine first where a line
// must be selected, and call OnInitDialog themselves. The configured modems, the stored choice and
// the operator live in the global theApp, so each test fills them before a page is opened.
class DialingPageTest : public ::testing::Test {
protected:
    CScopedProgramSetup m_programSetup;

    void SetUp() override {
        // An operator who may configure the installation but is no administrator: Dialing comes first.
        LogInOperatorWithRights({4});
    }
    // theApp outlives the fixture object, so the operator and the program settings are replaced by
    // fresh ones here. Without this, a modem list, a dialling prefix or a withdrawn right would
    // carry over into the next test.
    void TearDown() override {
        theApp.m_operator = COperator();
        theApp.m_acbProgramSetting = CProgramSetting();
    }

    // Devices and rates are two parallel lists: the same index in both describes one modem, so
    // they are cleared and filled together. Modems({9600, 2400, 19200}) gives /dev/ttyUSB0 to
    // /dev/ttyUSB2, with the 2400 at index 1. The lists change in memory here and are not written
    // to the settings store.
    static void Modems(std::initializer_list<int> rates) {
        CDialingSettings& s = theApp.m_acbProgramSetting.m_dialing;
        s.m_astrModemDevices.clear();
        s.m_anModemRates.clear();
        int n = 0;
        for (int rate : rates) {
            s.m_astrModemDevices << QStringLiteral("/dev/ttyUSB%1").arg(n++);
            s.m_anModemRates << rate;
        }
    }

    // Opens the sheet with the stored choice; pick chooses an entry of the line list (-1 none), then OK.
    void RunSetup(int stored, int pick) {
        theApp.m_acbProgramSetting.m_nSelectedModem = stored;
        ScriptedDialogs dialogs;
        // The step must be queued before OnSetup is called below, because it runs while OnSetup
        // has the sheet open. It captures by reference, which holds since dialogs, pick and the
        // fixture outlive that call.
        dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
            auto* sheet = qobject_cast<CSetupSheet*>(dialog);
            sheet->show(); // the first page opens
            auto* lines = sheet->m_pDialing->findChild<QComboBox*>(QStringLiteral("id1006"));
            m_entries.clear();
            // The item data is the modem's index in the configured list, not its row in the box.
            // The two differ as soon as a modem is left out: with rates 9600, 2400 and 19200, rows
            // 0 and 1 carry 0 and 2.
            for (int i = 0; i < lines->count(); ++i)
                m_entries << lines->itemData(i).toInt();
            // No current row is recorded as -1. The member starts at -2, so a step that never ran
            // can't pass for an empty selection.
            m_shown = lines->currentIndex() < 0 ? -1 : lines->currentData().toInt();
            if (pick >= 0) {
                lines->setCurrentIndex(pick);
                // Qt emits activated for a user's choice but not for setCurrentIndex, so the
                // signal is sent by hand to make the change look like a click in the list.
                emit lines->activated(pick);
            }
            sheet->accept();
            return int(QDialog::Accepted);
        });
        CSetupSheet::OnSetup(nullptr, nullptr);
    }

    TempSettings m_settings;
    QList<int> m_entries;
    int m_shown = -2;
};

} // namespace

// The stored index 5 lies outside the three modems, so no line is shown as chosen and OK writes -1
// over it. The second run starts from 0 and picks row 1, whose data is 2: the 19200 modem, since
// the 2400 at index 1 is not offered.
TEST_F(DialingPageTest, OnlyModemsOfAtLeast9600AreOfferedAndOkStoresTheChoice) {
    Modems({9600, 2400, 19200});
    RunSetup(5, -1);
    EXPECT_EQ(m_entries, QList<int>({0, 2}));
    EXPECT_EQ(m_shown, -1);
    EXPECT_EQ(theApp.m_acbProgramSetting.m_nSelectedModem, -1);

    RunSetup(0, 1);
    EXPECT_EQ(m_shown, 0);
    EXPECT_EQ(theApp.m_acbProgramSetting.m_nSelectedModem, 2);
    ASSERT_NE(g_pModem, nullptr);
    // The global modem gets the index in the configured list as well, here 2 and not the row 1
    // that was picked.
    EXPECT_EQ(g_pModem->m_dwDeviceID, 2u);
}

// With no modem the page says so beside "Add modem...", with no box before the page shows; the other
// failures are boxes.
TEST_F(DialingPageTest, AListThatCannotBeFilledSaysWhy) {
    // A null box means that no message box may appear, and a null note means that the label stays
    // hidden and empty. The second case has a usable 9600 modem in the list, yet the cleared
    // m_bModemListRead alone must bring up the error.
    const struct {
        const char* what;
        std::initializer_list<int> rates;
        bool read;
        const char* box;
        const char* note;
    } cases[] = {
        {"none configured",
         {},
         true,
         nullptr,
         "You have no telephony devices (modems) configured. To dial networks through a modem, add one "
         "with \"Add modem...\"."},
        {"settings unreadable", {9600}, false, "Error initializing telephony resources", nullptr},
        {"all too slow", {2400, 1200}, true, "Could not find any modems", nullptr},
    };
    for (const auto& c : cases) {
        Modems(c.rates);
        theApp.m_acbProgramSetting.m_dialing.m_bModemListRead = c.read;
        CTabCVModemProberties page;
        // The recorder has to exist before OnInitDialog, which is where the failure boxes come
        // from. A new one for each case keeps the texts of earlier cases out of the comparison.
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        page.OnInitDialog();
        EXPECT_EQ(boxes.Texts(), c.box ? QStringList({QString::fromLatin1(c.box)}) : QStringList()) << c.what;
        auto* note = page.findChild<QLabel*>(QStringLiteral("labelModemNote"));
        // The page itself is never shown, so isVisible would be false in each case. isVisibleTo
        // asks whether the label would appear if the page did.
        EXPECT_EQ(note->isVisibleTo(&page), c.note != nullptr) << c.what;
        EXPECT_EQ(note->text(), c.note ? QString::fromLatin1(c.note) : QString()) << c.what;
        EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("id1008"))->pixmap().isNull()) << c.what;
        page.TakeControls();
        EXPECT_EQ(page.m_nSelectedLine, -1) << c.what;
    }
}

// The selected modem's device and rate change, or the modem goes, in the "Dialing" section at once;
// the stored choice follows its modem as the ones after a removed one move up.
TEST_F(DialingPageTest, AModemIsChangedAndRemoved) {
    Modems({9600, 19200, 33600});
    // The stored choice (index 2) and the line selected on the page (index 1) differ on purpose:
    // the removal below can then show that the stored choice follows its modem and not the row in
    // the box.
    theApp.m_acbProgramSetting.m_nSelectedModem = 2;
    CTabCVModemProberties page;
    page.m_nSelectedLine = 1;
    page.OnInitDialog();
    auto* lines = page.findChild<QComboBox*>(QStringLiteral("id1006"));
    ASSERT_EQ(lines->currentText(), QStringLiteral("/dev/ttyUSB1"));
    {
        ScriptedDialogs dialogs;
        dialogs.Then([](QObject* dialog, const std::function<int()>&) {
            EXPECT_EQ(qobject_cast<QDialog*>(dialog)->windowTitle(), QStringLiteral("Change a Modem"));
            auto* device = dialog->findChild<QComboBox*>(QStringLiteral("comboDevice"));
            auto* rate = dialog->findChild<QComboBox*>(QStringLiteral("comboRate"));
            EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyUSB1"));
            EXPECT_EQ(rate->currentData().toInt(), 19200);
            device->setCurrentText(QStringLiteral("/dev/ttyACM0"));
            rate->setCurrentIndex(rate->findData(57600));
            qobject_cast<QDialog*>(dialog)->accept();
            // result() turns to Accepted only when accept() has let the dialog close, so a refused
            // entry would be reported to the page as a cancel.
            return qobject_cast<QDialog*>(dialog)->result();
        });
        page.findChild<QPushButton*>(QStringLiteral("buttonChangeModem"))->click();
        EXPECT_EQ(dialogs.Names(), QStringList({"CDlgAddModem"}));
    }
    // No sheet is open and no OK of a sheet follows, so these values can only come from the change
    // itself. The keys count from 1, which makes the modem at index 1 "Modem 2".
    CSettingsStore store;
    const QString dialing = QStringLiteral("Dialing");
    EXPECT_EQ(store.GetString(dialing, QStringLiteral("Modem 2")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(store.GetInt(dialing, QStringLiteral("Modem 2 rate"), 0), 57600);
    EXPECT_EQ(lines->currentText(), QStringLiteral("/dev/ttyACM0"));

    lines->setCurrentIndex(0);
    {
        ScriptedMessageBox boxes;
        // The question is answered No first and then Yes. That the second click asks about the
        // same device shows that No left the list as it was.
        boxes.Answer(IDNO);
        page.findChild<QPushButton*>(QStringLiteral("buttonRemoveModem"))->click();
        boxes.Answer(IDYES);
        page.findChild<QPushButton*>(QStringLiteral("buttonRemoveModem"))->click();
        EXPECT_EQ(boxes.Texts(), QStringList(2, QStringLiteral("Remove the modem /dev/ttyUSB0?")));
    }
    // Removing index 0 moves the rest up one key together with their rates: ttyACM0 at 57600 from
    // "Modem 2" to "Modem 1", ttyUSB2 at 33600 from "Modem 3" to "Modem 2". The old last key must
    // read as empty, or the final modem would be listed twice.
    CSettingsStore after;
    EXPECT_EQ(after.GetString(dialing, QStringLiteral("Modem 1")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(after.GetInt(dialing, QStringLiteral("Modem 1 rate"), 0), 57600);
    EXPECT_EQ(after.GetString(dialing, QStringLiteral("Modem 2")), QStringLiteral("/dev/ttyUSB2"));
    EXPECT_EQ(after.GetInt(dialing, QStringLiteral("Modem 2 rate"), 0), 33600);
    EXPECT_TRUE(after.GetString(dialing, QStringLiteral("Modem 3")).isEmpty());
    EXPECT_EQ(theApp.m_acbProgramSetting.m_nSelectedModem, 1) << "the third modem is now the second";
    EXPECT_EQ(lines->count(), 2);

    // The last one gone, the page says what to do.
    for (int left = 2; left > 0; --left) {
        // Row 0 is removed twice. The stored choice starts at 1, drops to 0 when the modem before
        // it goes, and becomes -1 when its own modem is removed.
        lines->setCurrentIndex(0);
        ScriptedMessageBox boxes;
        boxes.Answer(IDYES);
        page.OnRemoveModem();
    }
    EXPECT_EQ(lines->count(), 0);
    EXPECT_EQ(theApp.m_acbProgramSetting.m_nSelectedModem, -1);
    EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("labelModemNote"))->isVisibleTo(&page));
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("buttonRemoveModem"))->isEnabled());
}

TEST_F(DialingPageTest, TheLineShowsItsIconAndTheControlsNeedRightFour) {
    Modems({9600});
    {
        CTabCVModemProberties page;
        page.m_nSelectedLine = 0;
        page.OnInitDialog();
        EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("id1008"))->pixmap().isNull());
        EXPECT_TRUE(page.findChild<QPushButton*>(QStringLiteral("id1573"))->isEnabled());
    }
    // The first page is gone by now. A second one is built after the right is taken away, so that
    // its OnInitDialog sees an operator without right 4.
    theApp.m_operator.m_anRights[4] = 0;
    CTabCVModemProberties page;
    page.OnInitDialog();
    EXPECT_FALSE(page.findChild<QComboBox*>(QStringLiteral("id1006"))->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("id1573"))->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("buttonAddModem"))->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("buttonChangeModem"))->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("buttonRemoveModem"))->isEnabled());
    ScriptedDialogs dialogs; // no dialog or box may open
    // With a line selected, the handlers below can't return merely because there is nothing to
    // change or remove. They are called directly, past the disabled buttons, so each has to refuse
    // by itself.
    page.findChild<QComboBox*>(QStringLiteral("id1006"))->setCurrentIndex(0);
    page.OnDialingProperties();
    page.OnAddModem();
    page.OnChangeModem();
    page.OnRemoveModem();
    EXPECT_TRUE(dialogs.Names().isEmpty());
    EXPECT_EQ(theApp.m_acbProgramSetting.m_dialing.m_astrModemDevices.size(), 1);
}

// A serial device becomes a modem on the page: the check asks that device alone, OK keeps the
// device and its rate in the "Dialing" section, and the sheet's OK chooses it.
TEST_F(DialingPageTest, AnAddedModemIsCheckedStoredAndChosen) {
    CSimNetwork net{1, "908070"};
    CSimLink link{net};
    link.EnableModem();
    ASSERT_TRUE(link.OpenPty()) << link.ErrorText().toStdString();
    link.Start();
    // Nothing answers at the other end of this pair, so a check of it has to run into its timeout.
    // The scale of 0.1 set next shortens that wait, and the end of the test sets it back to 1.0
    // because it applies to the entire process.
    PtyPair silent;
    CClock::SetTimerScale(0.1);
    Modems({9600});

    QStringList checks;
    ScriptedDialogs dialogs;
    dialogs.Then([&](QObject* dialog, const std::function<int()>&) {
        auto* sheet = qobject_cast<CSetupSheet*>(dialog);
        sheet->show();
        auto* add = sheet->m_pDialing->findChild<QPushButton*>(QStringLiteral("buttonAddModem"));
        EXPECT_TRUE(add->isEnabled());
        // This second step is queued from inside the first, before the click: the click opens the
        // add dialog and does not return until that dialog has closed.
        dialogs.Then([&](QObject* addDialog, const std::function<int()>&) {
            auto* device = addDialog->findChild<QComboBox*>(QStringLiteral("comboDevice"));
            auto* result = addDialog->findChild<QLabel*>(QStringLiteral("labelCheck"));
            // The silent device goes first and the simulated modem second. The path checked last
            // stays in the box, so that is the device OK adds.
            for (const QString& path : {silent.SlavePath(), link.SlavePath()}) {
                device->setCurrentText(path);
                addDialog->findChild<QPushButton*>(QStringLiteral("buttonCheck"))->click();
                checks << result->text();
            }
            auto* rate = addDialog->findChild<QComboBox*>(QStringLiteral("comboRate"));
            rate->setCurrentIndex(rate->findText(QStringLiteral("19200")));
            qobject_cast<QDialog*>(addDialog)->accept();
            return qobject_cast<QDialog*>(addDialog)->result();
        });
        add->click();
        auto* lines = sheet->m_pDialing->findChild<QComboBox*>(QStringLiteral("id1006"));
        EXPECT_EQ(lines->currentText(), link.SlavePath());
        sheet->accept();
        return int(QDialog::Accepted);
    });
    CSetupSheet::OnSetup(nullptr, nullptr);

    EXPECT_EQ(dialogs.Names(), QStringList({"CSetupSheet", "CDlgAddModem"}));
    EXPECT_EQ(checks, QStringList({"The device did not answer.", "The modem answered OK."}));
    // A single "AT" arrived, so the check of the silent device did not touch this modem, and
    // neither OK sent it anything more.
    EXPECT_EQ(link.Modem()->CommandLines(), QStringList({"AT"}));
    EXPECT_EQ(theApp.m_acbProgramSetting.m_nSelectedModem, 1);
    CSettingsStore store;
    // Modems() put this first device in memory only. Finding it in the store shows that the
    // complete list is written, not just the new entry.
    EXPECT_EQ(store.GetString(QStringLiteral("Dialing"), QStringLiteral("Modem 1")),
              QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(store.GetString(QStringLiteral("Dialing"), QStringLiteral("Modem 2")), link.SlavePath());
    EXPECT_EQ(store.GetInt(QStringLiteral("Dialing"), QStringLiteral("Modem 2 rate"), 0), 19200);
    link.Stop();
    CClock::SetTimerScale(1.0);
}

namespace {
// The connection dialog's side of a call: the call states.
class CallStates : public QObject, public CMessageReceiver {
public:
    // Keeps the wParam of status messages as call states, except TEXT_TO_DISPLAY, which announces
    // text and not a state. Other messages are dropped, and the answer is 0 in each case.
    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM) override {
        if (message == WM_COMM_STATUS && wParam != TEXT_TO_DISPLAY)
            states << int(wParam);
        return 0;
    }
    QList<int> states;
};
} // namespace

TEST_F(DialingPageTest, AnOutsideLinePrefixSetInTheDialogIsDialled) {
    CSimNetwork net{1, "908070"};
    CSimLink link{net};
    link.EnableModem();
    link.Modem()->SetGuardMs(20);
    ASSERT_TRUE(link.OpenPty()) << link.ErrorText().toStdString();
    link.Start();
    CClock::SetTimerScale(0.1);
    theApp.m_acbProgramSetting.m_dialing.m_astrModemDevices = {link.SlavePath()};

    CTabCVModemProberties page;
    {
        ScriptedDialogs dialogs;
        dialogs.Then([](QObject* dialog, const std::function<int()>&) {
            auto* properties = qobject_cast<CDlgDialingProperties*>(dialog);
            properties->findChild<QLineEdit*>(QStringLiteral("editOutsideLine"))
                ->setText(QStringLiteral("9,"));
            properties->accept();
            return properties->result();
        });
        page.OnDialingProperties();
        EXPECT_EQ(dialogs.Names(), QStringList({"CDlgDialingProperties"}));
    }
    // The prefix has to be in theApp's dialling settings by now, because TranslateNumber below is
    // given the parts of the number and no prefix.
    EXPECT_EQ(theApp.m_acbProgramSetting.m_dialing.m_strOutsideLinePrefix, QStringLiteral("9,"));

    CModem modem;
    CallStates dialog;
    modem.m_hWnd = &dialog;
    // Prefixes go before a number given with its country and area code.
    ASSERT_TRUE(
        modem.TranslateNumber(true, QStringLiteral("1"), QStringLiteral("555"), QStringLiteral("1234567")));
    // Country 1, area 555 and number 1234567 join to 15551234567, and the prefix "9," goes in
    // front. The comma makes a modem pause, which gives the outside line time to open.
    ASSERT_TRUE(modem.Dial(modem.m_strDialable, 0));
    QElapsedTimer timer;
    timer.start();
    // Dialling goes on while this thread handles events, so the loop keeps processing them until
    // the command arrives or ten seconds pass. Running out of time is no failure here: the check
    // after the loop decides, and it prints the commands that did arrive.
    while (!link.Modem()->CommandLines().contains(QStringLiteral("ATDT9,15551234567")) &&
           timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        usleep(2000);
    }
    EXPECT_TRUE(link.Modem()->CommandLines().contains(QStringLiteral("ATDT9,15551234567")))
        << link.Modem()->CommandLines().join(QLatin1Char('|')).toStdString();
    // The call is ended while the simulated modem is still running, and only then is the link
    // stopped.
    modem.HangUp();
    link.Stop();
    CClock::SetTimerScale(1.0);
}

// A semicolon and letters such as ATH would let a prefix carry modem commands into the dial
// string. accept() must answer with one box and leave the dialog open, so result() is not Accepted
// and Settings() still has the empty prefix the dialog was opened with.
TEST_F(DialingPageTest, ThePropertiesDialogRefusesWhatAModemCannotDial) {
    CDlgDialingProperties dialog(theApp.m_acbProgramSetting.m_dialing);
    dialog.findChild<QLineEdit*>(QStringLiteral("editOutsideLine"))->setText(QStringLiteral("9;ATH"));
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    dialog.accept();
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.Settings().m_strOutsideLinePrefix.isEmpty());
}
