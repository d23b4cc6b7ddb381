// The program settings kept in the user's settings store: the first launch, what survives an exit
// and the next start, network and node states, and the column widths.
#include "application/CVApp.h"
#include "communication/NetStates.h"
#include "platform/SettingsStore.h"
#include "support/SavedInstallationState.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Loads and saves CCVApp's settings through CSettingsStore files in a temporary folder, and checks
// both the fields in memory and the entries in the store. Loading does more than read: on a first
// launch it also writes the demonstration installation, named here relative to the installations
// folder, and it fills the global node and network states. Saving marks the first launch as over.
// To show that a value came from the store, the tests replace theApp with a new CCVApp before
// loading again.
const QString kDemo = QStringLiteral("Dudu Zavuzuridazev(DEMO)/Dudu Zavuzuridazev(DEMO).cvi");

// Starts each test with a new CCVApp, since theApp is global and would carry one test's settings
// into the next. The program folder is a fixed path, as the tests compare the folders derived from
// it only as text.
class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp = CCVApp();
        theApp.m_strProgramFolder = QStringLiteral("/home/op/Corvane");
    }
    CSavedInstallationState m_savedState;
    TempFolder m_folder;
    QString File(const char* name) const { return m_folder.File(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(ProgramSettingsTest, FirstLaunchOnAnEmptyStore) {
    CSettingsStore store(File("s.registry"));
    theApp.LoadProgramSettings(store);
    const CProgramSetting& s = theApp.m_acbProgramSetting;

    EXPECT_EQ(s.m_strEventStartDate, QStringLiteral("01/01/2002"));
    EXPECT_EQ(s.m_strEventStopDate, QStringLiteral("01/01/2002"));
    // 249 characters are 62 slots of four digits, 248 in all, and one more at the end.
    EXPECT_EQ(s.m_strColumnWidths, QString(249, QLatin1Char('0')));
    EXPECT_EQ(s.m_strInstallationsFolder, QStringLiteral("/home/op/Corvane/Installations"));
    EXPECT_EQ(s.m_strBackupsFolder, QStringLiteral("/home/op/Corvane/Backups"));
    // Pairs of actual and expected value. A failure names the pair by its position from 0, so
    // "field 5" is m_nSelectedModem.
    const int numbers[][2] = {
        {s.m_nSelectedTarviks, 1}, {s.m_bDisconnectAfterUpload, 0}, {s.m_bAllDates, 1},
        {s.m_b20CharDisplay, 1},   {s.m_nSelectedEvents, 0},        {s.m_nSelectedModem, -1},
        {s.m_nDatabaseVersion, 4}, {s.m_nProgramVersion, 1},        {s.m_nMonitoredEvents, -1},
        {s.m_nFirstLaunch, 1},     {s.m_bDontShowAgain, 0},         {s.m_bBackupWarning, 1},
    };
    for (size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(numbers[i][0], numbers[i][1]) << "field " << i;
    EXPECT_EQ(s.m_strDefaultControllerPassword, QStringLiteral("908070"));

    // The demonstration installation becomes the first recent file and installation slot 1.
    const QString demo = QStringLiteral("/home/op/Corvane/Installations/") + kDemo;
    // Nothing has been saved yet, so these two entries were written by the load itself.
    EXPECT_EQ(store.GetString(QStringLiteral("Recent File List"), QStringLiteral("File1")), demo);
    EXPECT_EQ(store.GetString(QStringLiteral("Installations"), QStringLiteral("Installation 1")), demo);

    // After the exit the first launch is over and the reminder choice is kept.
    theApp.m_acbProgramSetting.m_bDontShowAgain = 1;
    ASSERT_TRUE(theApp.SaveProgramSettings(store));
    // The default of -1 tells a missing entry from a stored 0. The field in memory was 1 at the
    // load, yet the save writes 0.
    EXPECT_EQ(store.GetInt(QStringLiteral("Setup"), QStringLiteral("First launch of CV"), -1), 0);
    // Without a new object the next checks could pass on values left in memory.
    theApp = CCVApp();
    theApp.LoadProgramSettings(store);
    EXPECT_EQ(theApp.m_acbProgramSetting.m_nFirstLaunch, 0);
    EXPECT_EQ(theApp.m_acbProgramSetting.m_bDontShowAgain, 1);
}

TEST_F(ProgramSettingsTest, AFilledInstallationSlotIsKeptOnTheFirstLaunch) {
    CSettingsStore store(File("s.registry"));
    store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation 1"),
                      QStringLiteral("/x/Site.cvi"));
    store.WriteInt(QStringLiteral("Setup"), QStringLiteral("Don't show dialog"), 1);
    theApp.LoadProgramSettings(store);
    EXPECT_EQ(store.GetString(QStringLiteral("Installations"), QStringLiteral("Installation 1")),
              QStringLiteral("/x/Site.cvi"));
    // "-" comes back because the entry does not exist. A filled slot 1 therefore keeps the
    // demonstration out of the recent files as well.
    EXPECT_EQ(
        store.GetString(QStringLiteral("Recent File List"), QStringLiteral("File1"), QStringLiteral("-")),
        QStringLiteral("-"));
    EXPECT_EQ(theApp.m_acbProgramSetting.m_bDontShowAgain, 0) << "not read on a first launch";
}

TEST_F(ProgramSettingsTest, NetworkAndNodeStates) {
    CSettingsStore store(File("s.registry"));
    // Network A has four characters for eight nodes. Network B has ten, of which the two past node
    // 8 must be ignored, and an 'x' for node 3.
    store.WriteString(QStringLiteral("Node States"), QStringLiteral("Network A"), QStringLiteral("1311"));
    store.WriteString(QStringLiteral("Node States"), QStringLiteral("Network B"),
                      QStringLiteral("33x3333333"));
    // 0x102 does not fit a byte: the state comes back as 2, its low byte.
    store.WriteInt(QStringLiteral("Network States"), QStringLiteral("Network C"), 0x102);
    // Both kinds of flag are raised first, so that their 0 after the load shows that loading
    // clears them.
    for (int node = 0; node < MAX_NODES; ++node) {
        g_ucNodeState[0][node] = NODE_STATE_NOT_RESPONDING;
        g_bGlobalDataChanged[0][node] = 1;
        g_bReprogramForced[1][node] = 1;
    }
    theApp.LoadProgramSettings(store);

    const unsigned char netA[] = {1, 3, 1, 1, 3, 3, 3, 3};
    const unsigned char netB[] = {3, 3, 1, 3, 3, 3, 3, 3};
    for (int node = 0; node < MAX_NODES; ++node) {
        EXPECT_EQ(g_ucNodeState[0][node], netA[node]) << "A" << node + 1;
        EXPECT_EQ(g_ucNodeState[1][node], netB[node]) << "B" << node + 1;
        EXPECT_EQ(g_bGlobalDataChanged[0][node], 0);
        EXPECT_EQ(g_bReprogramForced[1][node], 0);
    }
    // Networks count from 0 here, so index 2 is network C. Network A has no entry and reads 0.
    EXPECT_EQ(g_ucNetState[2], 2);
    EXPECT_EQ(g_ucNetState[0], 0);

    // Saved back one character a node; a state other than 1 and 3 is kept at the next load.
    g_ucNodeState[7][4] = 0;
    g_ucNetState[7] = 2;
    ASSERT_TRUE(theApp.SaveProgramSettings(store));
    // The text that came in as "1311" goes out with a character for each of the eight nodes.
    EXPECT_EQ(store.GetString(QStringLiteral("Node States"), QStringLiteral("Network A")),
              QStringLiteral("13113333"));
    EXPECT_EQ(store.GetString(QStringLiteral("Node States"), QStringLiteral("Network H")),
              QStringLiteral("11110111"));
    EXPECT_EQ(store.GetInt(QStringLiteral("Network States"), QStringLiteral("Network H"), -1), 2);
    // The store holds 0 for node 5 of network H and memory now holds 3. After the load it is still
    // 3, so the stored 0 did not replace it.
    g_ucNodeState[7][4] = 3;
    theApp.LoadProgramSettings(store);
    EXPECT_EQ(g_ucNodeState[7][4], 3);
    // These arrays are global, so the states set here are put back to 0 by hand.
    g_ucNetState[2] = g_ucNetState[7] = 0;
}

TEST_F(ProgramSettingsTest, EveryFieldSurvivesTheExitAndTheNextStart) {
    {
        // The store lives in a block of its own, so it is closed before its file is copied.
        CSettingsStore store(File("a.registry"));
        theApp.LoadProgramSettings(store);
        CProgramSetting& s = theApp.m_acbProgramSetting;
        // Each value differs from the one a first launch gives, so a field that was not saved, or
        // not read, would show its default.
        s.m_strEventStartDate = QStringLiteral("02/03/2025");
        s.m_strEventStopDate = QStringLiteral("12/31/2025");
        s.SetColumnWidth(5, 321);
        s.m_strInstallationsFolder = QStringLiteral("/data/Installations");
        s.m_strBackupsFolder = QStringLiteral("/data/Backups");
        s.m_nSelectedTarviks = 7;
        s.m_bDisconnectAfterUpload = 1;
        s.m_bAllDates = 0;
        s.m_b20CharDisplay = 0;
        s.m_nSelectedEvents = 0x55;
        s.m_nSelectedModem = 2;
        s.m_nDatabaseVersion = 5;
        s.m_nProgramVersion = 2;
        s.m_nMonitoredEvents = 9;
        s.m_bDontShowAgain = 1;
        theApp.SetBackupWarning(0);
        ASSERT_TRUE(theApp.SaveProgramSettings(store));
    }
    // Read from a copy under another name and into a new CCVApp, so the values can come only from
    // the file's contents.
    QFile::copy(File("a.registry"), File("b.registry"));
    theApp = CCVApp();
    CSettingsStore store(File("b.registry"));
    theApp.LoadProgramSettings(store);
    const CProgramSetting& s = theApp.m_acbProgramSetting;
    EXPECT_EQ(s.m_strEventStartDate, QStringLiteral("02/03/2025"));
    EXPECT_EQ(s.m_strEventStopDate, QStringLiteral("12/31/2025"));
    EXPECT_EQ(s.GetColumnWidth(5), 321);
    EXPECT_EQ(s.m_strInstallationsFolder, QStringLiteral("/data/Installations"));
    EXPECT_EQ(s.m_strBackupsFolder, QStringLiteral("/data/Backups"));
    const int numbers[][2] = {
        {s.m_nSelectedTarviks, 7}, {s.m_bDisconnectAfterUpload, 1}, {s.m_bAllDates, 0},
        {s.m_b20CharDisplay, 0},   {s.m_nSelectedEvents, 0x55},     {s.m_nSelectedModem, 2},
        {s.m_nDatabaseVersion, 5}, {s.m_nProgramVersion, 2},        {s.m_nMonitoredEvents, 9},
        {s.m_nFirstLaunch, 0},     {s.m_bDontShowAgain, 1},         {theApp.GetBackupWarning(), 0},
    };
    for (size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(numbers[i][0], numbers[i][1]) << "field " << i;
}

TEST_F(ProgramSettingsTest, TheDefaultControllerPasswordIsASetting) {
    CSettingsStore store(File("s.registry"));
    store.WriteString(QStringLiteral("Options"), QStringLiteral("Default Controller Password"),
                      QStringLiteral("123456"));
    // This is a first launch as well, yet the stored password is taken. The stored reminder
    // choice, in contrast, is passed over on a first launch.
    theApp.LoadProgramSettings(store);
    EXPECT_EQ(theApp.m_acbProgramSetting.m_strDefaultControllerPassword, QStringLiteral("123456"));
}

TEST_F(ProgramSettingsTest, TheUsersStoreLiesWhereTestsPutIt) {
    // Has to exist before the calls without a store argument, which use the user's own settings
    // store.
    TempSettings settings;
    theApp.LoadProgramSettings();
    ASSERT_TRUE(theApp.SaveProgramSettings());
    EXPECT_TRUE(settings.StoreFile().startsWith(QFileInfo(settings.Home()).path()))
        << settings.StoreFile().toStdString();
    // Reads the raw file instead of asking the store, which pins the form on disk: a number is
    // written as dword with eight hexadecimal digits.
    QFile file(settings.StoreFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << settings.StoreFile().toStdString();
    EXPECT_TRUE(file.readAll().contains("\"First launch of CV\"=dword:00000000"));
}

// Slot n begins at character 4n, so slot 3 begins at 12, and 150 is padded to "0150".
TEST(ColumnWidthTest, FourDigitsASlot) {
    CProgramSetting s;
    s.SetColumnWidth(3, 150);
    EXPECT_EQ(s.m_strColumnWidths.mid(12, 4), QStringLiteral("0150"));
    EXPECT_EQ(s.GetColumnWidth(3), 150);
    EXPECT_EQ(s.GetColumnWidth(2), 0);
    // Slot 61 is the last. It fills characters 244 to 247, and the odd character 248 keeps its 0,
    // hence "99990".
    s.SetColumnWidth(61, 9999);
    EXPECT_EQ(s.m_strColumnWidths.mid(244), QStringLiteral("99990"));

    // Out of range: nothing changes, nothing outside the 249 characters is touched.
    const QString before = s.m_strColumnWidths;
    // Slot 62 would begin at character 248, where one character is left for four digits.
    s.SetColumnWidth(62, 1);
    s.SetColumnWidth(-1, 1);
    // 10000 has five digits and would run into slot 1.
    s.SetColumnWidth(0, 10000);
    s.SetColumnWidth(0, -1);
    EXPECT_EQ(s.m_strColumnWidths, before);
    EXPECT_EQ(s.m_strColumnWidths.size(), 249);
    EXPECT_EQ(s.GetColumnWidth(62), 0);

    // A short or damaged text from the store.
    s.m_strColumnWidths = QStringLiteral("01x0");
    EXPECT_EQ(s.GetColumnWidth(0), 0);
    EXPECT_EQ(s.GetColumnWidth(10), 0);
    // Writing to the short text first brings it to the full 249 characters, so the digits of slot
    // 10 land at character 40.
    s.SetColumnWidth(10, 42);
    EXPECT_EQ(s.m_strColumnWidths.size(), 249);
    EXPECT_EQ(s.GetColumnWidth(10), 42);
}
