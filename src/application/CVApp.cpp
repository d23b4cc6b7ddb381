// Loading and saving the program settings with the network and node states, once at start and
// once at exit, and the recent-file list.

#include "application/CVApp.h"

#include "application/AppFlags.h"
#include "application/CommandLine.h"
#include "application/TaskLog.h"
#include "communication/DialingSettings.h"
#include "communication/NetStates.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

// Moves the program's settings between the settings store and m_acbProgramSetting, together with
// the network and node states, which live in global arrays outside that structure. Loading
// replaces missing values with defaults and holds the run limits to a range; saving writes the
// structure and arrays back under the same keys. The program folder has to be set before loading,
// because the default folders are built from it, and so do the scheduled-run flags, which decide
// whether a corrected limit is logged. The recent-file list is not kept in memory: its methods go
// to the store on each call.
CCVApp theApp;

namespace {

// Section names and, below them, value names as they stand in the store. Loading and saving share
// them, so changing one leaves values already stored under the old name unread, and the default is
// used instead.
const QString kSetup = QStringLiteral("Setup");
const QString kOptions = QStringLiteral("Options");
const QString kProgramState = QStringLiteral("Program State");
const QString kNetworkStates = QStringLiteral("Network States");
const QString kNodeStates = QStringLiteral("Node States");
const QString kInstallations = QStringLiteral("Installations");
const QString kRecentFiles = QStringLiteral("Recent File List");

const QString kSelectedEvents = QStringLiteral("Selected events");
const QString kAllDates = QStringLiteral("All dates checked");
const QString kInstallationsFolder = QStringLiteral("Default Locations of Installations data");
const QString kBackupsFolder = QStringLiteral("Default Location of Backups");
const QString kEventStartDate = QStringLiteral("Event start search date");
const QString kEventStopDate = QStringLiteral("Event stop search date");
const QString kColumnWidths = QStringLiteral("Column Widths");
const QString kSelectedTarviks = QStringLiteral("Selected Tarviks");
const QString kSelectedModem = QStringLiteral("The number of the modem selected");
const QString kDatabaseVersion = QStringLiteral("Corvane database version");
const QString kProgramVersion = QStringLiteral("Corvane version");
const QString kMonitoredEvents = QStringLiteral("Monitored events");
const QString k20CharDisplay = QStringLiteral("Is the length of display 20 characters");
const QString kDisconnectAfterUpload = QStringLiteral("Disconnect after upload");
const QString kBackupWarning = QStringLiteral("Enable Backup Warning");
const QString kFirstLaunch = QStringLiteral("First launch of CV");
const QString kDontShowDialog = QStringLiteral("Don't show dialog");
const QString kDefaultControllerPassword = QStringLiteral("Default Controller Password");
const QString kRunLimitFloor = QStringLiteral("Scheduled Run Limit Floor Minutes");
const QString kRunLimitCeiling = QStringLiteral("Scheduled Run Limit Ceiling Minutes");

const QString kDemoInstallation = QStringLiteral("Dudu Zavuzuridazev(DEMO)/Dudu Zavuzuridazev(DEMO).cvi");

// Names a network's value by letter from its zero-based index: 0 gives "Network A", 2 gives
// "Network C". The same name serves in both the network and the node section.
QString NetworkValue(int net) {
    return QStringLiteral("Network %1").arg(QChar('A' + net));
}

constexpr int kRecentFileCount = 4;

// A scheduled run's limit may be set from a minute to a week; a value outside (a typing slip, a
// negative number) is held to that range, and a scheduled run's log says so.
constexpr int kRunLimitLeast = 1;
// One week is 10,080 minutes.
constexpr int kRunLimitMost = 7 * 24 * 60;

// Reads a limit in minutes and clamps it: 0 becomes 1 and 20,000 becomes 10,080. The store keeps
// the value as entered, so each scheduled run that loads it logs the message again.
int RunLimitSetting(CSettingsStore& store, const QString& name, int defaultValue) {
    const int value = store.GetInt(kOptions, name, defaultValue);
    const int held = std::clamp(value, kRunLimitLeast, kRunLimitMost);
    if (held != value && IsScheduledRun())
        AppendTaskLog(QStringLiteral("\nThe setting \"%1\" is %2 minutes, outside %3 to %4: %5 is used.")
                          .arg(name)
                          .arg(value)
                          .arg(kRunLimitLeast)
                          .arg(kRunLimitMost)
                          .arg(held));
    return held;
}

// Slots count from 0 in the code and from 1 in the store; slot 0, "File1", is the most recent
// file.
QString RecentKey(int n) {
    return QStringLiteral("File%1").arg(n + 1);
}

} // namespace

void CCVApp::LoadProgramSettings() {
    CSettingsStore store;
    LoadProgramSettings(store);
}

// Fills the settings from the given store. The order matters in two places: the installations
// folder is read before the demonstration path is built from it, and the run-limit ceiling before
// the floor that it bounds.
void CCVApp::LoadProgramSettings(CSettingsStore& store) {
    CProgramSetting& s = m_acbProgramSetting;
    // Defaults come from a fresh object, not from the current settings, so loading again resets a
    // value missing from the store instead of keeping what is in memory.
    const CProgramSetting defaults;
    // With no program folder set, the default folders fall under the current working directory.
    const QString folder = m_strProgramFolder.isEmpty() ? QDir::currentPath() : m_strProgramFolder;

    s.m_nSelectedEvents = store.GetInt(kSetup, kSelectedEvents, defaults.m_nSelectedEvents);
    s.m_bAllDates = store.GetInt(kSetup, kAllDates, defaults.m_bAllDates);
    s.m_strInstallationsFolder =
        store.GetString(kOptions, kInstallationsFolder, folder + QStringLiteral("/Installations"));
    s.m_strBackupsFolder = store.GetString(kOptions, kBackupsFolder, folder + QStringLiteral("/Backups"));
    s.m_strEventStartDate = store.GetString(kSetup, kEventStartDate, defaults.m_strEventStartDate);
    s.m_strEventStopDate = store.GetString(kSetup, kEventStopDate, defaults.m_strEventStopDate);
    s.m_strColumnWidths = store.GetString(kProgramState, kColumnWidths, defaults.m_strColumnWidths);
    s.m_nSelectedTarviks = store.GetInt(kSetup, kSelectedTarviks, defaults.m_nSelectedTarviks);
    s.m_nSelectedModem = store.GetInt(kSetup, kSelectedModem, defaults.m_nSelectedModem);
    s.m_nDatabaseVersion = store.GetInt(kSetup, kDatabaseVersion, defaults.m_nDatabaseVersion);
    s.m_nProgramVersion = store.GetInt(kSetup, kProgramVersion, defaults.m_nProgramVersion);
    s.m_nMonitoredEvents = store.GetInt(kSetup, kMonitoredEvents, defaults.m_nMonitoredEvents);
    s.m_b20CharDisplay = store.GetInt(kOptions, k20CharDisplay, defaults.m_b20CharDisplay);
    s.m_bDisconnectAfterUpload =
        store.GetInt(kSetup, kDisconnectAfterUpload, defaults.m_bDisconnectAfterUpload);
    s.m_bBackupWarning = store.GetInt(kSetup, kBackupWarning, defaults.m_bBackupWarning);
    s.m_nFirstLaunch = store.GetInt(kSetup, kFirstLaunch, defaults.m_nFirstLaunch);

    // Saving writes 0 to this value, so once the settings have been saved, later loads come here
    // and take the stored "don't show" choice. On a first launch that choice is cleared instead.
    if (s.m_nFirstLaunch < 1) {
        s.m_bDontShowAgain = store.GetInt(kSetup, kDontShowDialog, 0);
    } else {
        // The first start opens the demonstration installation.
        if (store.GetString(kInstallations, QStringLiteral("Installation 1")).isEmpty()) {
            // Writing the path as the first recent file makes LastRecentFile return it. If an
            // "Installation 1" is already registered, neither entry is touched.
            const QString demo = s.m_strInstallationsFolder + QLatin1Char('/') + kDemoInstallation;
            store.WriteString(kRecentFiles, QStringLiteral("File1"), demo);
            store.WriteString(kInstallations, QStringLiteral("Installation 1"), demo);
            store.Sync();
        }
        s.m_bDontShowAgain = 0;
    }

    // Only the low byte of the stored number is kept: 256 loads as 0 and -1 as 255.
    for (int net = 0; net < MAX_NETWORKS; ++net)
        g_ucNetState[net] =
            static_cast<unsigned char>(store.GetInt(kNetworkStates, NetworkValue(net), 0) & 0xFF);

    for (int net = 0; net < MAX_NETWORKS; ++net) {
        // Character n is the state of node n. From "130", node 0 loads as alive, node 1 as not
        // responding, and node 2 and those after it keep what the array holds. With nothing
        // stored, the first eight nodes count as alive.
        const QString states =
            store.GetString(kNodeStates, NetworkValue(net), QStringLiteral("11111111")).left(MAX_NODES);
        for (int node = 0; node < MAX_NODES; ++node) {
            // These marks are not saved, so every load starts with them cleared for all nodes.
            g_bReprogramForced[net][node] = 0;
            g_bProgrammingEnded[net][node] = 0;
            g_bGlobalDataChanged[net][node] = 0;
            // Any other character, or none, keeps the node's state.
            if (node < states.size() && states[node] == QLatin1Char('1'))
                g_ucNodeState[net][node] = NODE_STATE_ALIVE;
            else if (node < states.size() && states[node] == QLatin1Char('3'))
                g_ucNodeState[net][node] = NODE_STATE_NOT_RESPONDING;
        }
    }

    s.m_strDefaultControllerPassword =
        store.GetString(kOptions, kDefaultControllerPassword, defaults.m_strDefaultControllerPassword);
    // A floor above the ceiling is held to the ceiling: the ceiling is the promise that a run ends.
    s.m_nRunLimitCeilingMinutes =
        RunLimitSetting(store, kRunLimitCeiling, defaults.m_nRunLimitCeilingMinutes);
    // Both limits pass through the one-minute-to-one-week range before they are compared: a floor
    // of 600 with a ceiling of 120 becomes 120.
    s.m_nRunLimitFloorMinutes =
        std::min(RunLimitSetting(store, kRunLimitFloor, defaults.m_nRunLimitFloorMinutes),
                 s.m_nRunLimitCeilingMinutes);
    LoadDialingSettings(store, s.m_dialing);
}

bool CCVApp::SaveProgramSettings() {
    CSettingsStore store;
    return SaveProgramSettings(store);
}

// Writes the settings to the given store. The run limits and the default controller password are
// loaded above but not written here, so a limit that was held to its range does not replace the
// entered one.
bool CCVApp::SaveProgramSettings(CSettingsStore& store) {
    const CProgramSetting& s = m_acbProgramSetting;
    store.WriteInt(kSetup, kFirstLaunch, 0);
    store.WriteInt(kSetup, kDontShowDialog, s.m_bDontShowAgain);
    store.WriteInt(kSetup, kSelectedModem, s.m_nSelectedModem);
    store.WriteInt(kSetup, kSelectedEvents, s.m_nSelectedEvents);
    store.WriteInt(kSetup, kAllDates, s.m_bAllDates);
    store.WriteString(kSetup, kEventStartDate, s.m_strEventStartDate);
    store.WriteString(kSetup, kEventStopDate, s.m_strEventStopDate);
    store.WriteString(kProgramState, kColumnWidths, s.m_strColumnWidths);
    store.WriteString(kOptions, kInstallationsFolder, s.m_strInstallationsFolder);
    store.WriteString(kOptions, kBackupsFolder, s.m_strBackupsFolder);
    store.WriteInt(kSetup, kSelectedTarviks, s.m_nSelectedTarviks);
    store.WriteInt(kSetup, kDatabaseVersion, s.m_nDatabaseVersion);
    store.WriteInt(kSetup, kProgramVersion, s.m_nProgramVersion);
    store.WriteInt(kSetup, kMonitoredEvents, s.m_nMonitoredEvents);
    store.WriteInt(kOptions, k20CharDisplay, s.m_b20CharDisplay);
    store.WriteInt(kSetup, kDisconnectAfterUpload, s.m_bDisconnectAfterUpload);
    for (int net = 0; net < MAX_NETWORKS; ++net)
        store.WriteInt(kNetworkStates, NetworkValue(net), g_ucNetState[net]);
    store.WriteInt(kSetup, kBackupWarning, s.m_bBackupWarning);
    for (int net = 0; net < MAX_NETWORKS; ++net) {
        // Builds one character per node in index order, the layout that loading reads back.
        QString states;
        for (int node = 0; node < MAX_NODES; ++node) {
            const unsigned char state = g_ucNodeState[net][node];
            // A state other than 1 and 3 is written so that the next load keeps it.
            states += state == NODE_STATE_ALIVE            ? QLatin1Char('1')
                      : state == NODE_STATE_NOT_RESPONDING ? QLatin1Char('3')
                                                           : QLatin1Char('0');
        }
        store.WriteString(kNodeStates, NetworkValue(net), states);
    }
    SaveDialingSettings(store, s.m_dialing);
    // The single writes are not checked; the result of this sync is the only report of success or
    // failure.
    return store.Sync();
}

// The result is empty when no file has been recorded, which callers have to check for.
QString CCVApp::LastRecentFile() const {
    return CSettingsStore().GetString(kRecentFiles, RecentKey(0));
}

QStringList CCVApp::GetRecentFileList() const {
    CSettingsStore store;
    QStringList list;
    for (int n = 0; n < kRecentFileCount; ++n) {
        const QString file = store.GetString(kRecentFiles, RecentKey(n));
        // Empty slots are skipped, so a position in the list need not match its slot number in the
        // store.
        if (!file.isEmpty())
            list << file;
    }
    return list;
}

// Moves or adds the path to the front. With A, B, C, D stored, adding C gives C, A, B, D, while
// adding E gives E, A, B, C and drops D. Paths are compared as exact text, so two spellings of one
// file take two slots.
void CCVApp::AddToRecentFileList(const QString& path) {
    QStringList list = GetRecentFileList();
    list.removeAll(path);
    list.prepend(path);
    CSettingsStore store;
    // All four slots are written, the unused ones as empty text, so that no old entry stays behind
    // the end of a shorter list.
    for (int n = 0; n < kRecentFileCount; ++n)
        store.WriteString(kRecentFiles, RecentKey(n), n < list.size() ? list[n] : QString());
    store.Sync();
}

void CCVApp::ShowCommandLineHelp() {
    AfxMessageBox(CommandLineHelpText(), MB_ICONEXCLAMATION);
}

// Takes the file's last access time, in seconds since 1970. Reading the file can move that time,
// so this has to run before the installation is opened to get the earlier one. With no recent
// file, a missing file or no valid time, the member keeps its value.
void CCVApp::ReadLastInstallationTime() {
    const QString last = LastRecentFile();
    if (last.isEmpty())
        return;
    const QFileInfo file(last);
    if (file.exists() && file.lastRead().isValid())
        m_timeInstallationFile = file.lastRead().toSecsSinceEpoch();
}
