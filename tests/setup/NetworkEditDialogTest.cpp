// The network settings dialog opened from the network status form: what it shows of the row, what
// its controls allow, and what OK writes.
#include "setup/DlgEditNetwork.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "communication/Communication.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetTKNetworks.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "platform/Clock.h"
#include "setup/RPNetworkStatusForm.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/SetupScope.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "views/MainFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <time.h>

namespace {

// Holds the columns of one network row that the tests compare. The defaulted equality compares all
// of them at once, so a single EXPECT_EQ can show that a row was left untouched.
struct NetworkRow {
    QString name, password, phone, area, countryCode;
    qint32 countryId;
    quint8 connectUsing;
    bool active, countryAndArea, daylight;
    qint16 offset;
    bool operator==(const NetworkRow&) const = default;
};

// Reads the row through a recordset of its own, opened on the folder of g_setTKNetworks and
// filtered to one network. The result is therefore what was stored, not what the shared recordset
// holds in its fields. The returned list fills NetworkRow by position, so its order must follow
// the order of the struct's fields.
NetworkRow ReadRow(int net) {
    CSetTKNetworks set;
    set.m_strFolder = g_setTKNetworks.m_strFolder;
    set.m_strFilter = Crit("Net") == net;
    set.Open();
    return {set.m_NodeName,           set.m_Password,        set.m_PhoneNo,      set.m_AreaCode,
            set.m_strCountyCode,      set.m_CountryID,       set.m_ConnectUsing, set.m_Active,
            set.m_CountryAndAreaCode, set.m_DaylightSavings, set.m_HoursOffset};
}

class NetworkEditDialogTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the other members and destroyed after them.
    CScopedProgramSetup m_programSetup;

    void SetUp() override {
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(m_folder.Path());
        g_setTKNetworks.m_strFolder = m_folder.Path();
        // Edit() and Update() below work on the current record, so a failed search must end the
        // set-up here.
        ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 2));
        g_setTKNetworks.Edit();
        g_setTKNetworks.m_Active = true;
        g_setTKNetworks.m_NodeName = QStringLiteral("Harbour");
        g_setTKNetworks.m_Password = QStringLiteral("908070");
        g_setTKNetworks.m_AreaCode = QStringLiteral("555");
        g_setTKNetworks.m_PhoneNo = QStringLiteral("1234567");
        g_setTKNetworks.m_ConnectUsing = 0;
        g_setTKNetworks.m_CountryID = 49;
        g_setTKNetworks.m_strCountyCode = QStringLiteral("49");
        g_setTKNetworks.m_HoursOffset = -5;
        g_setTKNetworks.Update();
        // Must come before GiveRight4(), which replaces the whole operator. TearDown puts this
        // copy back.
        m_savedOperator = theApp.m_operator;
        GiveRight4(true);
        m_form = std::make_unique<CRPNetworkStatusForm>();
        // Fills the list that IsNetInList() asks. It runs after network 2 was made active, because
        // DisabledNetworkLeavesTheNetworksList needs that network in the list at its start.
        m_engine.FillNetCombo();
    }
    void TearDown() override {
        // The form goes before the recordsets are closed, since it is built on them.
        m_form.reset();
        theApp.m_operator = m_savedOperator;
        // Drops the time set by DaylightSavingStateAtTheNetworksTime, also when that test ends
        // early.
        CClock::SetNow(QDateTime());
        CloseGlobalRecordsets(false);
    }
    // Starts from a fresh operator who is no administrator and has right 0. Right 4 is then the
    // one thing that differs between the two calls, so a change in the dialog's behaviour can be
    // put down to it.
    static void GiveRight4(bool right) {
        theApp.m_operator = COperator();
        theApp.m_operator.m_nIndex = 0;
        theApp.m_operator.m_bAdministrator = 0;
        theApp.m_operator.m_anRights[4] = right ? 1 : 0;
        theApp.m_operator.m_anRights[0] = 1;
    }
    // Opens network net's dialog, lets work look at and change it, and ends it with OK or Cancel.
    void Edit(int net, const std::function<void(CDlgEditNetwork&)>& work, bool ok = true) {
        // The answer has to be queued before OnNetButton() opens the dialog. Capturing by
        // reference is enough because the dialog runs and ends inside that call, while work and ok
        // still exist.
        m_dialogs.Then([&](QObject* object, const std::function<int()>&) {
            auto* dialog = qobject_cast<CDlgEditNetwork*>(object);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            work(*dialog);
            if (!ok)
                return int(QDialog::Rejected);
            // Goes through the dialog's own OK handling and hands back the result the dialog
            // recorded, instead of assuming that it was accepted.
            dialog->accept();
            return dialog->result();
        });
        const qsizetype shown = m_dialogs.Names().size();
        m_form->OnNetButton(net);
        // Exactly one more dialog must have been shown. Without this check a button that opens
        // nothing would skip work and its expectations unnoticed.
        ASSERT_EQ(m_dialogs.Names().size(), shown + 1);
        EXPECT_EQ(m_dialogs.Names().last(), QStringLiteral("CDlgEditNetwork"));
    }
    template <class W>
    static W* Control(CDlgEditNetwork& dialog, int id) {
        // Controls are found by object name, "id" and the number, so id 1638 is looked up as
        // "id1638". A missing control records a failure and gives null.
        W* control = dialog.findChild<W*>(QStringLiteral("id%1").arg(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // The controls that follow the enable box. That box itself, 2505, is left out because in some
    // states it stays usable while these are disabled.
    static QList<QWidget*> Settings(CDlgEditNetwork& dialog) {
        QList<QWidget*> controls;
        for (int id : {1114, 1144, 1322, 1613, 1571, 2500, 1104, 1638})
            controls << Control<QWidget>(dialog, id);
        return controls;
    }

    TempFolder m_folder;
    CNet m_net;
    CCommEngine m_engine;
    ScriptedDialogs m_dialogs;
    COperator m_savedOperator;
    std::unique_ptr<CRPNetworkStatusForm> m_form;
};

} // namespace

// A short number is aligned to the right: "1234" fills the last four places and leaves the first
// three blank. An empty area code keeps its three blanks, so the number does not slide into them.
TEST_F(NetworkEditDialogTest, PhoneFieldPositions) {
    const struct {
        const char* area;
        const char* number;
        const char* shown;
    } cases[] = {
        {"555", "1234567", "(555) 123-4567"},
        {"555", "1234", "(555) ___-1234"},
        {"", "1234567", "(___) 123-4567"},
        {"", "", "(___) ___-____"},
    };
    for (const auto& c : cases) {
        CDlgEditNetwork dialog;
        dialog.m_strAreaCode = QString::fromLatin1(c.area);
        dialog.m_strPhoneNumber = QString::fromLatin1(c.number);
        // Zero is the modem setting, the one in which the phone field is in use.
        dialog.m_nConnectUsing = 0;
        m_dialogs.Then([&](QObject*, const std::function<int()>&) {
            // With an input mask text() leaves the blanks out. displayText() keeps them, and their
            // position is what is checked here.
            EXPECT_EQ(Control<QLineEdit>(dialog, 1638)->displayText(), QString::fromLatin1(c.shown))
                << c.shown;
            // Ends with OK, so the comparison after DoModal() covers the way back from the field
            // to the members as well.
            dialog.accept();
            return dialog.result();
        });
        dialog.DoModal();
        // Read back unchanged.
        EXPECT_EQ(dialog.m_strAreaCode, QString::fromLatin1(c.area));
        EXPECT_EQ(dialog.m_strPhoneNumber, QString::fromLatin1(c.number));
    }
}

TEST_F(NetworkEditDialogTest, AreaWithAPlaceholderIsStoredEmpty) {
    Edit(2, [](CDlgEditNetwork& dialog) {
        QLineEdit* phone = Control<QLineEdit>(dialog, 1638);
        // The first three characters are the area code "5_5" and the other seven the number
        // "765___1". The blank in the middle makes the area code incomplete.
        phone->setText(QStringLiteral("5_5765___1"));
        EXPECT_EQ(phone->displayText(), QStringLiteral("(5_5) 765-___1"));
    });
    const NetworkRow row = ReadRow(2);
    // The incomplete area code is dropped as a whole, while the number merely loses its blanks:
    // "765___1" becomes "7651". QString() compares equal to any empty string, so null and empty
    // both pass.
    EXPECT_EQ(row.area, QString());
    EXPECT_EQ(row.phone, QStringLiteral("7651"));
}

TEST_F(NetworkEditDialogTest, ConnectUsingGovernsTheDialling) {
    Edit(2, [](CDlgEditNetwork& dialog) {
        QComboBox* connect = Control<QComboBox>(dialog, 1571);
        // A failed ASSERT leaves just this lambda. Edit() still presses OK, and the checks after
        // it still run.
        ASSERT_EQ(connect->count(), 5);
        const QList<QWidget*> dialling = {Control<QWidget>(dialog, 1104), Control<QWidget>(dialog, 1638),
                                          Control<QWidget>(dialog, 2500)};
        for (QWidget* control : dialling)
            EXPECT_TRUE(control->isEnabled());
        // A COM port does not dial, so country, phone number and control 2500 are disabled. Going
        // back to "Modem" below shows that the switch works in both directions.
        connect->setCurrentText(QStringLiteral("COM2"));
        for (QWidget* control : dialling)
            EXPECT_FALSE(control->isEnabled());
        connect->setCurrentText(QStringLiteral("Modem"));
        for (QWidget* control : dialling)
            EXPECT_TRUE(control->isEnabled());
        // The countries are sorted without regard to case and carry their ids.
        QComboBox* countries = Control<QComboBox>(dialog, 1104);
        ASSERT_GT(countries->count(), 1);
        // Starts at 1 because each entry is compared with the one before it. Equal neighbours are
        // allowed.
        for (int i = 1; i < countries->count(); ++i)
            EXPECT_LE(countries->itemText(i - 1).compare(countries->itemText(i), Qt::CaseInsensitive), 0);
        // The item's data is compared with the row's m_CountryID and the end of its text with the
        // country code. Both are 49 in the row from SetUp.
        EXPECT_EQ(countries->currentData().toLongLong(), 49);
        EXPECT_TRUE(countries->currentText().endsWith(QStringLiteral("(49)")))
            << countries->currentText().toStdString();
        // Leaves the dialog with the dialling controls disabled. The check of countryCode after OK
        // then shows that a disabled country is still kept.
        connect->setCurrentText(QStringLiteral("COM2"));
    });
    EXPECT_EQ(ReadRow(2).connectUsing, 2);
    EXPECT_EQ(ReadRow(2).countryCode, QStringLiteral("49"));
}

TEST_F(NetworkEditDialogTest, DisabledNetworkLeavesTheNetworksList) {
    // Makes sure the network is in the list first, otherwise its absence at the end would prove
    // nothing.
    ASSERT_TRUE(m_engine.IsNetInList(2));
    Edit(2, [](CDlgEditNetwork& dialog) {
        QCheckBox* enable = Control<QCheckBox>(dialog, 2505);
        EXPECT_TRUE(enable->isEnabled());
        // click() acts as the user would and emits clicked(), which setChecked() does not. The row
        // is active, so this click clears the box.
        enable->click();
        for (QWidget* control : Settings(dialog))
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        // The enable box has to stay usable, or a network once disabled could not be enabled
        // again.
        EXPECT_TRUE(enable->isEnabled());
    });
    const NetworkRow row = ReadRow(2);
    EXPECT_FALSE(row.active);
    // Disabling a network does not clear its other settings.
    EXPECT_EQ(row.name, QStringLiteral("Harbour"));
    EXPECT_FALSE(m_engine.IsNetInList(2));
}

TEST_F(NetworkEditDialogTest, WithoutTheRightNothingChanges) {
    GiveRight4(false);
    const NetworkRow before = ReadRow(2);
    Edit(2, [](CDlgEditNetwork& dialog) {
        QList<QWidget*> controls = Settings(dialog);
        // Here the enable box is disabled too, unlike in the dialog of a network that is merely
        // switched off.
        controls << Control<QWidget>(dialog, 2505);
        for (QWidget* control : controls)
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        // Whatever reaches the controls, OK writes nothing.
        Control<QLineEdit>(dialog, 1114)->setText(QStringLiteral("Changed"));
        // Setters work on a disabled widget as well, so these values do reach the dialog and OK
        // has something it must refuse to write.
        Control<QCheckBox>(dialog, 2505)->setChecked(false);
        Control<QSpinBox>(dialog, 1613)->setValue(7);
    });
    EXPECT_EQ(ReadRow(2), before);
}

TEST_F(NetworkEditDialogTest, OnLineAnActiveNetworkStaysEnabled) {
    CCVDoc doc;
    CMainFrame frame(&doc);
    // Sets the flag directly, so no connection has to be opened.
    m_engine.m_bConnected = true;
    // Network 2 was made active in SetUp, and network 3 is as the new installation left it.
    for (int net : {2, 3}) {
        m_dialogs.Then([net](QObject* object, const std::function<int()>&) {
            auto* dialog = qobject_cast<CDlgEditNetwork*>(object);
            // Network 3 is not active: it may be enabled on line.
            EXPECT_EQ(Control<QCheckBox>(*dialog, 2505)->isEnabled(), net == 3);
            // Cancel keeps both rows as they were for the next round.
            return int(QDialog::Rejected);
        });
        m_form->OnNetButton(net);
    }
    m_engine.m_bConnected = false;
}

TEST_F(NetworkEditDialogTest, DaylightSavingStateAtTheNetworksTime) {
    // qgetenv() gives an empty array both for an unset and for an empty variable, so hadTz records
    // the difference for the restore at the end.
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take over the changed TZ. It is needed again after the restore, or later
    // tests would go on in Berlin time.
    tzset();
    // Half past midnight on the night the clocks go forward at two.
    CClock::SetNow(QDateTime(QDate(2024, 3, 31), QTime(0, 30), QTimeZone("Europe/Berlin")));
    // The state depends on the network's time, not on the daylight box. With offset 3 the network
    // is past two o'clock and the state is 1 with the box on or off. With 0 it is 00:30 and with
    // -1 it is 23:30 the day before, both ahead of the change, so the state is 0.
    const struct {
        int offset;
        bool daylightBox;
        unsigned char state;
    } cases[] = {{3, false, 1}, {0, true, 0}, {3, true, 1}, {-1, false, 0}};
    for (const auto& c : cases) {
        // The array is indexed by network number minus one. The 7 is neither of the expected
        // states, so a dialog that writes nothing fails the check.
        theApp.m_abDaylightSaving[1] = 7;
        Edit(2, [&](CDlgEditNetwork& dialog) {
            Control<QSpinBox>(dialog, 1613)->setValue(c.offset);
            Control<QCheckBox>(dialog, 1322)->setChecked(c.daylightBox);
        });
        EXPECT_EQ(theApp.m_abDaylightSaving[1], c.state) << c.offset;
        EXPECT_EQ(ReadRow(2).offset, c.offset);
    }
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(NetworkEditDialogTest, HoursOffsetWrapsAtTwelve) {
    Edit(2, [](CDlgEditNetwork& dialog) {
        QSpinBox* offset = Control<QSpinBox>(dialog, 1613);
        EXPECT_EQ(offset->value(), -5);
        // 12 is the top of the range and -12 the bottom, so one step up from 12 lands on -12
        // instead of stopping.
        offset->setValue(12);
        offset->stepUp();
        EXPECT_EQ(offset->value(), -12);
    });
    EXPECT_EQ(ReadRow(2).offset, -12);
}

TEST_F(NetworkEditDialogTest, MissingNetworkRow) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 5));
    // Deletes the record that FindFirst() has just made current.
    g_setTKNetworks.Delete();
    // Called directly, since Edit() expects a dialog and here a message takes its place.
    m_form->OnNetButton(5);
    EXPECT_EQ(boxes.Texts(), QStringList(QStringLiteral("This network has not been initialized.")));
    EXPECT_TRUE(m_dialogs.Names().isEmpty());
}

TEST_F(NetworkEditDialogTest, PasswordHiddenAndShort) {
    Edit(2, [](CDlgEditNetwork& dialog) {
        QLineEdit* password = Control<QLineEdit>(dialog, 1144);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // The field holds six characters and also cuts text set by the program, so "12345678"
        // loses its last two.
        password->setText(QStringLiteral("12345678"));
        EXPECT_EQ(password->text(), QStringLiteral("123456"));
    });
    EXPECT_EQ(ReadRow(2).password, QStringLiteral("123456"));
}

// The COM port's device: shown for the port chosen, chosen here, kept in "Serial Ports".
TEST_F(NetworkEditDialogTest, TheComPortShowsItsDeviceAndOkKeepsTheOneChosen) {
    TempSettings settings;
    // Gives COM2 a device other than its default, so the dialog can show it only by reading the
    // setting.
    SetComPortDevice(2, QStringLiteral("/dev/ttyACM1"));
    Edit(2, [](CDlgEditNetwork& dialog) {
        auto* device = dialog.findChild<QComboBox*>(QStringLiteral("comboPortDevice"));
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->isEnabled()) << "a modem network has no port";
        QComboBox* connect = Control<QComboBox>(dialog, 1571);
        connect->setCurrentText(QStringLiteral("COM2"));
        EXPECT_TRUE(device->isEnabled());
        EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyACM1"));
        // Nothing was stored for COM3, so it shows its default. The number in the device name is
        // one lower than the port's: COM3 gives /dev/ttyS2.
        connect->setCurrentText(QStringLiteral("COM3"));
        EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyS2"));
        device->setCurrentText(QStringLiteral("/dev/serial/by-id/usb-Example_Adapter-if00-port0"));
    });
    EXPECT_EQ(ReadRow(2).connectUsing, 3);
    // Reads the entry itself, which pins the section "Serial Ports" and the key "COM3" and not
    // just what ComPortDevice() returns.
    EXPECT_EQ(CSettingsStore().GetString(QStringLiteral("Serial Ports"), QStringLiteral("COM3")),
              QStringLiteral("/dev/serial/by-id/usb-Example_Adapter-if00-port0"));
    // OK writes the device of the port chosen. COM2, which was selected for a while, keeps its
    // own.
    EXPECT_EQ(ComPortDevice(2), QStringLiteral("/dev/ttyACM1"));

    // Without the right the device stays as it is.
    GiveRight4(false);
    // The network is on COM3 by now, so the device box is disabled because of the missing right
    // and not because of a modem.
    Edit(2, [](CDlgEditNetwork& dialog) {
        auto* device = dialog.findChild<QComboBox*>(QStringLiteral("comboPortDevice"));
        EXPECT_FALSE(device->isEnabled());
        device->setCurrentText(QStringLiteral("/dev/ttyUSB9"));
    });
    EXPECT_EQ(ComPortDevice(3), QStringLiteral("/dev/serial/by-id/usb-Example_Adapter-if00-port0"));
}
