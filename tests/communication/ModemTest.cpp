// The modem link against tksim's AT modem on a pseudo-terminal: what is dialled, the call states
// the connection dialog is sent, and frames over the connected call's descriptor.
#include "communication/Modem.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "communication/CommCommand.h"
#include "communication/CommThreads.h"
#include "communication/Countries.h"
#include "communication/DialingSettings.h"
#include "communication/Frame.h"
#include "communication/FrameScanner.h"
#include "communication/UserMessages.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "support/PtyPair.h"
#include "support/ScriptedMessageBox.h"
#include "support/StatusRecorder.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Tests compare this text whole. A number refused by both TranslateNumber and Dial shows it twice.
const QString kNotDialable = "The phone number to dial holds characters that a modem cannot dial.\n"
                             "Only the digits 0-9, * # , W P T ! @ and blanks can be used.";

// Takes the place of the program around CModem. DialingSettings hands out a reference, so a test
// that changes settings between calls changes what the modem's next call works with.
class TestHost : public IModemHost {
public:
    const CDialingSettings& DialingSettings() override { return settings; }
    bool IsUnattendedRun() override { return unattended; }
    void OnCallDisconnected() override { ++disconnects; }

    CDialingSettings settings;
    bool unattended = false;
    int disconnects = 0;
};

// Runs the event loop until the condition holds; the bound only stops a hung test.
template <typename F>
bool WaitFor(F condition, int boundMs = 10000) {
    // The condition is tested before any event runs, so one that already holds returns at once.
    // The bound is real time: QElapsedTimer does not follow the CClock scale that these tests
    // change.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns early when nothing is pending; the short sleep keeps the loop from
        // spinning while the simulator works.
        usleep(2000);
    }
    return true;
}

// A whole modem link for each test: the simulated network behind the simulated modem, the
// pseudo-terminal between, and CModem on its slave end. What CModem reports is read from m_dialog
// and m_host, what it sent from the simulator.
class ModemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scale is set through a static call and outlives the fixture, so TearDown puts 1.0
        // back for the tests that run later in the same process.
        CClock::SetTimerScale(0.1);
        ASSERT_TRUE(m_net.AddNode(1, uint8_t(0x50)));
        m_link.EnableModem();
        m_link.Modem()->SetGuardMs(20);
        ASSERT_TRUE(m_link.OpenPty()) << m_link.ErrorText().toStdString();
        m_link.Start();
        // Filled in after OpenPty, which gives the link its slave path. The list has one entry, so
        // the tests dial with index 0.
        m_host.settings.m_astrModemDevices = {m_link.SlavePath()};
        m_modem.m_hWnd = &m_dialog;
    }
    void TearDown() override {
        // The call is hung up while the simulated modem still runs, so the escape and ATH0 have
        // somebody to answer them.
        m_modem.HangUp();
        m_link.Stop();
        CClock::SetTimerScale(1.0);
    }

    // Searches the whole record, not just what is new: a second call in the same test must clear
    // the events first, or the "11" of the first call would satisfy the wait at once.
    bool Saw(const QString& event) {
        return WaitFor([&] { return m_dialog.events.contains(event); });
    }
    // The lines the simulated modem has taken since the test began, across calls: after one good
    // call index 0 is the set-up and index 1 the dial.
    QStringList Commands() { return m_link.Modem()->CommandLines(); }
    // A good call after a refused one: the modem takes the lines in the order written, so anything
    // the refused call had sent would come before this call's set-up and dial.
    void ExpectOnlyTheNextCallReachesTheModem() {
        m_dialog.events.clear();
        // A failed ASSERT leaves this helper but not the test that called it, so the helper is
        // called as a test's last step.
        ASSERT_TRUE(m_modem.Dial("5551234", 0));
        ASSERT_TRUE(Saw("11"));
        EXPECT_EQ(Commands(), QStringList({"AT&FE0V1Q0X4&C1&D2", "ATDT5551234"}));
        EXPECT_EQ(m_dialog.events, QStringList({"7", "8", "10", "11"}));
    }

    // Members are destroyed in reverse order, so the order here matters: the modem goes before the
    // dialog it reports to, the installed host and the link, and the link goes before the network
    // it was built on.
    CSimNetwork m_net{1, "908070"};
    CSimLink m_link{m_net};
    TestHost m_host;
    CScopedHost<IModemHost> m_hostInstalled{&m_host};
    StatusRecorder m_dialog;
    CModem m_modem;
    ScriptedMessageBox m_boxes;
};
} // namespace

TEST_F(ModemTest, ConnectThenLogInAcknowledgedOverTheSameDescriptor) {
    ASSERT_TRUE(m_modem.Dial("1234567", 0));
    ASSERT_TRUE(Saw("11"));
    EXPECT_EQ(m_dialog.events, QStringList({"7", "8", "10", "11"}));
    EXPECT_EQ(Commands(), QStringList({"AT&FE0V1Q0X4&C1&D2", "ATDT1234567"}));

    // The connected call's line carries the frames of the read and write threads.
    CSerialPort line;
    ASSERT_TRUE(m_modem.GetCommHandle(line));
    CSerialPort again;
    EXPECT_FALSE(m_modem.GetCommHandle(again)) << "the handle is taken once per call";
    ASSERT_TRUE(m_modem.ConfigurePort(line));
    CStopEvent stop;
    CCommThreads threads(line, stop);
    ASSERT_TRUE(threads.Start(&m_dialog));
    CCommCommand login(LOGIN_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0);
    login.strPayload = "908070";
    {
        // The last command is shared with the threads, so it is written under its lock. The block
        // ends before RequestSend, so the command is complete and the lock free when the send is
        // asked for.
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        g_lastCmdSent = login;
    }
    threads.RequestSend();
    ASSERT_TRUE(WaitFor([&] { return !m_dialog.packets.isEmpty(); }));
    // A recorded packet begins at the fifth byte of its frame, so the first four bytes are cut
    // from the expected one.
    EXPECT_EQ(m_dialog.packets[0], sim::MakeFrame(0x11, RESP_ACK).mid(4));
    threads.Stop();

    // Without modem lines the call ends by the escape and ATH0; the modem is back in command mode.
    EXPECT_TRUE(m_modem.HangUp());
    line.Close();
    // The simulator handles the line in its own time, hence the wait. endsWith compares the last
    // list element whole, so ATH0 must be the latest command.
    EXPECT_TRUE(WaitFor([&] { return Commands().endsWith("ATH0"); }));
    EXPECT_FALSE(m_link.Modem()->Online());
    EXPECT_TRUE(m_link.Modem()->Describe().startsWith("modem command mode"));
    // Hanging up on our own side is not reported to the host as a disconnection; a refused call or
    // a lost carrier counts one.
    EXPECT_EQ(m_host.disconnects, 0);
}

TEST_F(ModemTest, FailedCallsGiveTheirStatesReasonAndThenIdle) {
    struct Case {
        const char* outcome;
        QStringList events;
        int reason;
    };
    // No answer and no carrier are told alike, with the same text and reason 2. Busy alone adds
    // state "9" before its text.
    const Case cases[] = {
        {"busy", {"7", "8", "10", "9", "Disconnected: Busy", "12", "6"}, 1},
        {"no-answer", {"7", "8", "10", "Disconnected: No Answer", "12", "6"}, 2},
        {"no-carrier", {"7", "8", "10", "Disconnected: No Answer", "12", "6"}, 2},
        {"no-dialtone", {"7", "8", "10", "Disconnected: No Dial Tone", "12", "6"}, 3},
        // Silent past the whole dial: lost for no reason the retries could help with.
        {"silent", {"7", "8", "10", "Disconnected: Unknown reason", "12", "6"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        CSimModem::Outcome outcome;
        ASSERT_TRUE(CSimModem::ParseOutcome(c.outcome, outcome));
        m_link.Modem()->SetOutcome(outcome);
        m_dialog.events.clear();
        m_host.disconnects = 0;
        // The reason is a global that outlasts a call. Without this reset the no-carrier case,
        // which expects 2, could pass on the 2 left by the no-answer case before it.
        g_nDisconnectReason = 0;

        ASSERT_TRUE(m_modem.Dial("5551234", 0));
        // "6" closes every row of the table, so once it is seen the list can be compared whole.
        ASSERT_TRUE(Saw("6"));
        EXPECT_EQ(m_dialog.events, c.events);
        EXPECT_EQ(g_nDisconnectReason, c.reason);
        EXPECT_EQ(m_host.disconnects, 1);
        m_modem.HangUp();
    }
}

TEST_F(ModemTest, ModemRefusingTheDialIsALineOperationFailure) {
    m_link.Modem()->SetOutcome(CSimModem::Outcome::Error);
    // Dial returns true although the modem will refuse: it reports that the call was begun, and
    // the result follows as events.
    ASSERT_TRUE(m_modem.Dial("5551234", 0));
    ASSERT_TRUE(Saw("net error 80000048"));
    EXPECT_EQ(m_dialog.events, QStringList({"7", "8", "10", "net error 80000048"}));
}

TEST_F(ModemTest, CarrierLostInACallEndsItWithTheDisconnectText) {
    ASSERT_TRUE(m_modem.Dial("5551234", 0));
    ASSERT_TRUE(Saw("11"));
    CSerialPort line;
    ASSERT_TRUE(m_modem.GetCommHandle(line));
    CStopEvent stop;
    CCommThreads threads(line, stop);
    ASSERT_TRUE(threads.Start(&m_dialog));
    g_nDisconnectReason = 2; // left by an earlier busy call: no reason to redial now

    m_link.DropLine(nullptr);
    ASSERT_TRUE(Saw("6"));
    EXPECT_EQ(m_dialog.events, QStringList({"7", "8", "10", "11", "Remote Party Disconnected", "12", "6"}));
    // The value was set to 2 before the line dropped, so a loss that left it untouched would fail
    // here.
    EXPECT_EQ(g_nDisconnectReason, 0);
    EXPECT_EQ(m_host.disconnects, 1);
    // The threads end on the dead line too, and hanging it up returns at once.
    EXPECT_TRUE(WaitFor([&] { return !threads.IsReadRunning() && m_dialog.threadFailures > 0; }));
    threads.Stop();
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(m_modem.HangUp());
    EXPECT_LT(timer.elapsed(), 2000);
    line.Close();
}

TEST_F(ModemTest, NumbersWithOtherThanDiallingCharactersNeverReachTheModem) {
    // On a modem's command line ";ATH" would add a command, a carriage return would end the line
    // early, and "+++" is the escape sequence. The hyphen is harmless punctuation, but it is
    // outside the allowed set and refused too.
    for (const QString number : {"555;ATH", "555\r1234", "+++", "555-1234"}) {
        SCOPED_TRACE(number.toStdString());
        m_boxes.Answer(IDOK);
        EXPECT_FALSE(m_modem.TranslateNumber(false, "", "", number));
        m_boxes.Answer(IDOK);
        m_dialog.events.clear();
        // Dial returns true even for a refused number; the caller learns of the end from the
        // events, as after a call that failed. TranslateNumber has no call to end and returns
        // false.
        EXPECT_TRUE(m_modem.Dial(number, 0));
        EXPECT_EQ(m_boxes.Texts(), QStringList({kNotDialable, kNotDialable}));
        m_boxes.Clear();
        EXPECT_TRUE(m_modem.LinePath().isEmpty()) << "the line is not even opened";
        // The call is over, and whoever waits for it hears so.
        ASSERT_TRUE(Saw("6"));
        EXPECT_EQ(m_dialog.events, QStringList({"Disconnected: Unavail", "12", "6"}));
    }
    // Nothing was written: the first command lines the modem sees are those of the next good call.
    ExpectOnlyTheNextCallReachesTheModem();
}

TEST_F(ModemTest, DialableNumberFollowsTheDiallingSettings) {
    CDialingSettings& s = m_host.settings;
    s.m_dwCountryID = 1;
    s.m_strAreaCode = "555";
    s.m_strCallWaitingCode = "*70,";
    struct Case {
        bool useCountryAndArea;
        const char* country;
        const char* area;
        const char* number;
        const char* prefix;
        const char* dialable;
    };
    // The parts are joined as outside-line prefix, call-waiting code, then number. Abroad that is
    // "9," + "*70," + "011" + "44" + "20" + "12345678", where 011 is the default international
    // prefix. Without country and area both the prefix and the code are left out, and blanks are
    // dropped in either case.
    const Case cases[] = {
        {true, "1", "555", "1234567", "", "*70,1234567"},              // the location's own area
        {true, "1", "212", "123 4567", "", "*70,12121234567"},         // long distance
        {true, "44", "20", "12345678", "9,", "9,*70,011442012345678"}, // abroad, outside line first
        {false, "", "", "5551234", "9,", "5551234"},                   // the number as entered
        {false, "44", "20", "555 1234", "9,", "5551234"},              // whatever country and area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialable);
        s.m_strOutsideLinePrefix = c.prefix;
        ASSERT_TRUE(m_modem.TranslateNumber(c.useCountryAndArea, c.country, c.area, c.number));
        EXPECT_EQ(m_modem.m_strDialable, c.dialable);
    }

    // What reaches the modem, with tone and with pulse dialling.
    s.m_strOutsideLinePrefix.clear();
    ASSERT_TRUE(m_modem.TranslateNumber(true, "1", "555", "1234567"));
    ASSERT_TRUE(m_modem.Dial(m_modem.m_strDialable, 0));
    ASSERT_TRUE(Saw("11"));
    // value(1) gives an empty string when there is no second line, so a missing dial fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(Commands().value(1), "ATDT*70,1234567");
    m_modem.HangUp();
    s.m_bToneDialing = 0;
    m_dialog.events.clear();
    ASSERT_TRUE(m_modem.Dial(m_modem.m_strDialable, 0));
    ASSERT_TRUE(Saw("11"));
    // Searched for rather than indexed, because the first call's lines are still in the list.
    EXPECT_TRUE(Commands().contains("ATDP*70,1234567"));
}

TEST_F(ModemTest, EmptyAreaCodeIsAskedForAndNothingIsDialled) {
    m_boxes.Answer(IDOK);
    EXPECT_FALSE(m_modem.TranslateNumber(true, "1", "", "1234567"));
    EXPECT_EQ(m_boxes.Texts(), QStringList({"Please enter an area code for the network phone number."}));
    EXPECT_TRUE(m_modem.m_strDialable.isEmpty());
    ExpectOnlyTheNextCallReachesTheModem();
}

TEST_F(ModemTest, LineHeldElsewhereIsAlreadyInUse) {
    CSerialPort other;
    // The port layer opens a line exclusively, so while this port is open the modem's own open is
    // refused.
    ASSERT_TRUE(other.Open(m_link.SlavePath()));
    m_boxes.Answer(IDOK);
    EXPECT_TRUE(m_modem.Dial("5551234", 0));
    EXPECT_EQ(m_boxes.Texts(), QStringList({"Requested line is already in use\n Unable to use line."}));
    ASSERT_TRUE(Saw("6"));
    EXPECT_EQ(m_dialog.events, QStringList({"Disconnected: Unavail", "12", "6"}));
    EXPECT_EQ(m_host.disconnects, 1);
    // Must come before the next call, which opens the same line.
    other.Close();
    ExpectOnlyTheNextCallReachesTheModem();
}

TEST_F(ModemTest, NoModemConfiguredOrSelected) {
    CModem fresh;
    m_host.settings.m_astrModemDevices.clear();
    m_boxes.Answer(IDOK);
    EXPECT_FALSE(fresh.InitTapi());
    EXPECT_EQ(m_boxes.Texts(), QStringList({"No modem is configured for dialling.\nPlease go to the Dialing "
                                            "page of the Corvane Setup dialog and add the modem."}));
    m_boxes.Clear();

    m_boxes.Answer(IDOK);
    // Index -1 means no modem is chosen. Here Dial returns false and no call is begun, unlike a
    // line that is in use.
    EXPECT_FALSE(m_modem.Dial("5551234", -1));
    EXPECT_EQ(m_boxes.Texts(),
              QStringList({"No modem is selected.\nPlease go to the Corvane Setup dialog and "
                           "specify the modem to use."}));
    m_host.unattended = true;
    EXPECT_FALSE(m_modem.Dial("5551234", -1)) << "no box in a scheduled run";
}

TEST(ModemSetUp, SilentModemCannotBeConfigured) {
    // A terminal with nobody behind it: the set-up is never answered.
    PtyPair pair;
    ASSERT_TRUE(pair.IsOpen());
    TestHost host;
    host.settings.m_astrModemDevices = {pair.SlavePath()};
    CScopedHost<IModemHost> installed(&host);
    CClock::SetTimerScale(0.1);
    ScriptedMessageBox boxes;
    boxes.Answer(IDOK);
    CModem modem;
    EXPECT_TRUE(modem.Dial("5551234", 0));
    EXPECT_TRUE(WaitFor([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Texts(), QStringList({"Unable to configure the modem."}));
    // Just the set-up line and its carriage return: without an answer to it the dial line is not
    // sent.
    EXPECT_EQ(ReadAvailable(pair.MasterFd(), 100), QByteArray("AT&FE0V1Q0X4&C1&D2\r"));
    EXPECT_TRUE(modem.LinePath().isEmpty());
    // The call that could not be set up has ended: whoever waits for it is told.
    EXPECT_TRUE(WaitFor([&] { return host.disconnects == 1; }));
    CClock::SetTimerScale(1.0);
}

TEST(DialingSettings, ModemsAndRulesKeptInTheSettingsStore) {
    TempFolder folder;
    CSettingsStore store(folder.Path() + "/store.registry");
    store.WriteString("Dialing", "Modem 1", "/dev/ttyUSB0");
    store.WriteString("Dialing", "Modem 2", " /dev/ttyACM0 ");
    store.WriteString("Dialing", "Modem 4", "/dev/ttyS3"); // after a gap: not a line device
    store.WriteInt("Dialing", "Modem 2 rate", 2400);
    CDialingSettings settings;
    LoadDialingSettings(store, settings);
    EXPECT_EQ(settings.m_astrModemDevices, QStringList({"/dev/ttyUSB0", "/dev/ttyACM0"}));
    // The rates run parallel to the devices. "Modem 1" has no stored rate and gets 9600; "Modem 2"
    // gets its stored 2400.
    EXPECT_EQ(settings.m_anModemRates, QList<int>({9600, 2400}));
    EXPECT_TRUE(settings.m_bModemListRead);
    EXPECT_EQ(settings.m_strInternationalPrefix, "011");

    settings.m_astrModemDevices = {"/dev/ttyUSB1"};
    settings.m_anModemRates = {19200};
    settings.m_strCallWaitingCode = "*70,";
    settings.m_bToneDialing = 0;
    SaveDialingSettings(store, settings);
    CDialingSettings back;
    LoadDialingSettings(store, back);
    // The store held two modems before this one was saved; the old "Modem 2" must not come back
    // beside it.
    EXPECT_EQ(back.m_astrModemDevices, QStringList({"/dev/ttyUSB1"}));
    EXPECT_EQ(back.ModemRate(0), 19200);
    EXPECT_EQ(back.m_strCallWaitingCode, "*70,");
    EXPECT_EQ(back.m_bToneDialing, 0);
}

TEST(Countries, IdsAreUniqueAndEntriesShowTheDiallingCode) {
    QSet<uint32_t> ids;
    for (const CCountry& country : CountryList()) {
        EXPECT_FALSE(ids.contains(country.dwCountryID)) << country.szName;
        ids.insert(country.dwCountryID);
    }
    // The ID is not the dialling code: Canada has ID 2 but code 1. The ASSERT guards the
    // dereference on the next line.
    ASSERT_NE(FindCountry(2), nullptr);
    EXPECT_EQ(CountryEntryText(*FindCountry(2)), "Canada (1)");
    EXPECT_EQ(CountryEntryText(*FindCountry(44)), "United Kingdom (44)");
    EXPECT_EQ(FindCountry(9999), nullptr);
}
