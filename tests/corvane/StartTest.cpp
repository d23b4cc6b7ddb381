// The built program started as a process: offscreen start and exit, scheduled runs without a display
// and their task log, an update run stopped from outside, and runs killed at chosen moments and made
// good by the next run.
#include "application/ProgramFiles.h"
#include "application/ProgramImageHost.h"
#include "application/RunMarker.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The user's folders inside the test's own: corvane registers its file types and desktop entries
// below the data folder, which must not be the real user's.
void OwnUserFolders(QProcessEnvironment& env, const QString& folder) {
    env.insert(QStringLiteral("HOME"), folder + QStringLiteral("/user"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
}

// A program folder, settings and instance socket of the test's own (a corvane started by another
// test run must not answer it), and no platform chosen.
QProcessEnvironment ProgramEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    OwnUserFolders(env, folder);
    env.insert(QStringLiteral("CORVANE_HOME"), folder + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// As cron starts it: no display, no platform chosen.
QProcessEnvironment WithoutDisplay(QProcessEnvironment env) {
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// This build's programs, or a copy of them where the test command runs these tests as a user who
// cannot reach the build.
QString ProgramsFolder() {
    return qEnvironmentVariable("CORVANE_TEST_PROGRAMS", QStringLiteral(CORVANE_BINARY_DIR));
}

QString Program() {
    return ProgramsFolder() + QStringLiteral("/corvane");
}

// tksim as its own program, playing the demonstration's network A with controllers that are not new.
class SimProcess {
public:
    bool Start() {
        m_sim.setProcessChannelMode(QProcess::MergedChannels);
        m_sim.start(ProgramsFolder() + QStringLiteral("/tksim"),
                    {"--node", "1:0x50", "--node", "2:0x50", "--fill", "0xEE"});
        if (!m_sim.waitForStarted())
            return false;
        const QString line = Answer(QStringLiteral("tksim: listening on "));
        m_path = line.mid(20);
        return !m_path.isEmpty();
    }
    ~SimProcess() {
        m_sim.write("quit\n");
        if (!m_sim.waitForFinished(5000))
            m_sim.kill();
    }
    QString Path() const { return m_path; }
    // The first line that starts so, after a command (or none).
    QString Answer(const QString& start, const QByteArray& command = {}) {
        if (!command.isEmpty())
            m_sim.write(command + '\n');
        for (int waited = 0; waited < 100; ++waited) {
            while (m_sim.canReadLine()) {
                const QString line = QString::fromUtf8(m_sim.readLine()).trimmed();
                if (line.startsWith(start))
                    return line;
            }
            m_sim.waitForReadyRead(100);
        }
        return {};
    }
    // A control command that answers "ok ...".
    bool Do(const QByteArray& command) { return !Answer(QStringLiteral("ok"), command).isEmpty(); }
    // Frames node N has taken.
    int Frames(int node) {
        const QString line =
            Answer(QStringLiteral("node %1 ").arg(node), QStringLiteral("show %1").arg(node).toLatin1());
        return line.section(QStringLiteral(" frames "), 1).section(' ', 0, 0).toInt();
    }
    // Records waiting in node N's event log.
    int LogRecords(int node) {
        const QString line =
            Answer(QStringLiteral("node %1 ").arg(node), QStringLiteral("show %1").arg(node).toLatin1());
        return line.section(QStringLiteral(" log "), 1).section(' ', 0, 0).toInt();
    }
    QByteArray Memory(int node, const QString& file) {
        Answer(QStringLiteral("ok"), QStringLiteral("dump %1 %2").arg(node).arg(file).toLocal8Bit());
        QFile dump(file);
        return dump.open(QIODevice::ReadOnly) ? dump.readAll() : QByteArray();
    }

private:
    QProcess m_sim;
    QString m_path;
};

// Each test starts the built program in a scratch folder of its own. The installations a test makes
// for the program get their images as the program makes them.
class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(Program()).isExecutable())
            GTEST_SKIP() << "corvane is not built";
        m_corvane.setProcessEnvironment(m_env);
    }

    // Started as a person starts it, on the platform that shows no window.
    bool StartOffscreen() {
        m_corvane.setProcessEnvironment(ProgramEnvironment(m_folder.Path()));
        m_corvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_corvane.start(Program(), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
        return m_corvane.waitForStarted();
    }

    // The first launch writes the demonstration installation into the settings once it is up.
    void AwaitSettings() {
        while (!QFile::exists(m_settings) && m_corvane.state() == QProcess::Running)
            QThread::msleep(20);
    }

    // Network A's port (COM1) for the runs started from now on.
    void UsePort(const QString& port) {
        m_env.insert(QStringLiteral("CORVANE_COM1"), port);
        m_corvane.setProcessEnvironment(m_env);
    }

    // A simulator of its own playing network A; one started before is gone first.
    void StartSimulator() {
        m_sim = std::make_unique<SimProcess>();
        ASSERT_TRUE(m_sim->Start());
        UsePort(m_sim->Path());
    }

    // The first scheduled start only writes the demonstration.
    void FirstStart() {
        m_corvane.start(Program(), {QStringLiteral("\\A")});
        ASSERT_TRUE(m_corvane.waitForFinished(60000));
        EXPECT_EQ(m_corvane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_corvane.exitCode(), 1);
    }

    // An interactive corvane as a desktop session starts it: its runtime folder set, no display of
    // its own here. Answers once it has taken its place (its instance socket is there).
    bool StartDesktop(QProcess& desktop) {
        QProcessEnvironment env = ProgramEnvironment(m_folder.Path());
        env.insert(QStringLiteral("CORVANE_COM1"), m_env.value(QStringLiteral("CORVANE_COM1")));
        desktop.setProcessEnvironment(env);
        desktop.start(Program(), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
        if (!desktop.waitForStarted())
            return false;
        const QString socket = m_folder.File(QStringLiteral("config/Veltor/Corvane/corvane.socket"));
        QDeadlineTimer deadline(60000);
        while (!QFileInfo::exists(socket) && desktop.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(20);
        return QFileInfo::exists(socket) && desktop.state() == QProcess::Running;
    }
    // As cron starts a run: no runtime folder.
    QProcessEnvironment CronEnvironment() const {
        QProcessEnvironment env = m_env;
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return env;
    }
    QString LogText() const {
        QFile log(m_folder.File(QStringLiteral("home/TaskSchedulerLog.txt")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // A scheduled run followed until it is well into the programming of node 1 (each controller takes
    // a few hundred writes), or has ended.
    void StartIntoProgramming() {
        m_corvane.start(Program(), {QStringLiteral("\\A")});
        ASSERT_TRUE(m_corvane.waitForStarted());
        while (m_sim->Frames(1) < 40 && m_corvane.state() == QProcess::Running)
            QThread::msleep(20);
    }

    CProgramImageHost m_imageHost;
    CScopedHost<IImageHost> m_imageHostScope{&m_imageHost};
    TempFolder m_folder;
    const QString m_settings = m_folder.File(QStringLiteral("config/Veltor/Corvane.registry"));
    // As cron starts a scheduled run.
    QProcessEnvironment m_env = WithoutDisplay(ProgramEnvironment(m_folder.Path()));
    std::unique_ptr<SimProcess> m_sim;
    QProcess m_corvane;
};
} // namespace

// corvane itself: it starts without a display, enters its program folder, and when told to end
// it ends the ordinary way, saving its settings.
TEST_F(StartTest, StartsOffscreenAndSavesItsSettingsWhenTerminated) {
    ASSERT_TRUE(StartOffscreen());
    AwaitSettings();
    ASSERT_EQ(m_corvane.state(), QProcess::Running) << m_corvane.readAllStandardOutput().toStdString();
    EXPECT_TRUE(QFileInfo(m_folder.File(QStringLiteral("home/Installations"))).isDir());

    m_corvane.terminate();
    ASSERT_TRUE(m_corvane.waitForFinished(60000));
    EXPECT_EQ(m_corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_corvane.exitCode(), 0);
    QFile file(m_settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"First launch of CV\"=dword:00000000"));
}

// A scheduled run from cron has no display: it runs offscreen, writes its task log and ends by
// itself, here failing because the demonstration's network does not answer.
TEST_F(StartTest, AScheduledRunWithoutADisplayEndsByItselfWithItsTaskLog) {
    // The demonstration's network A is on COM1, where nothing answers.
    UsePort(m_folder.File(QStringLiteral("no-such-port")));
    // The first start only makes the demonstration; the second works on it.
    for (int run = 1; run <= 2; ++run) {
        m_corvane.start(Program(), {QStringLiteral("\\A")});
        ASSERT_TRUE(m_corvane.waitForFinished(120000));
        EXPECT_EQ(m_corvane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_corvane.exitCode(), 1) << (run == 1 ? "no installation" : "network A failed");
    }
    QFile log(m_folder.File(QStringLiteral("home/TaskSchedulerLog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "Task Scheduler Log for Corvane\r");
    EXPECT_TRUE(lines[2].contains(" Start auto-update for ")) << lines[2].toStdString();
    EXPECT_TRUE(lines.contains("Net A failed.\r"));
    EXPECT_TRUE(lines.last().contains(" End auto-update for ")) << lines.last().toStdString();
    // Nothing of the platform that shows no window, and the desktop entry in the user's data folder.
    EXPECT_FALSE(m_corvane.readAllStandardError().contains("does not support"));
    EXPECT_TRUE(QFile::exists(m_folder.File(QStringLiteral("data/applications/corvane.desktop"))));
}

// Started by hand without a display: an invalid command line still gets its usage text, any other
// start says why it cannot run; neither aborts.
TEST_F(StartTest, WithoutADisplayAnInteractiveStartSaysWhyAndFails) {
    const struct {
        QStringList arguments;
        const char* said;
    } cases[] = {
        {{QStringLiteral("\\Z")},
         "Corvane: INVALID COMMAND LINE ARGUMENT IN TASK SHCHEDULER\n\nValid Formats:"},
        {{}, "An interactive corvane needs a display."},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        QProcess corvane;
        corvane.setProcessEnvironment(WithoutDisplay(ProgramEnvironment(folder.Path())));
        corvane.start(Program(), c.arguments);
        ASSERT_TRUE(corvane.waitForFinished(60000)) << c.said;
        EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit) << c.said;
        EXPECT_EQ(corvane.exitCode(), 1) << c.said;
        EXPECT_TRUE(corvane.readAllStandardError().contains(c.said)) << c.said;
    }
}

// A scheduled run whose installation is missing or cannot be opened ends by itself: its block in the
// task log names the file and why, and it exits 1.
TEST_F(StartTest, AScheduledRunThatCannotOpenItsInstallationSaysWhyInTheTaskLog) {
    const auto replaceWithTable = [](const QString& file, const char* create) {
        QFile::remove(file);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wrong"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(QSqlQuery(db).exec(QString::fromLatin1(create)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("wrong"));
    };
    const struct {
        const char* what;
        std::function<void(const QString& site)> spoil;
        QString said; // %1: the site's folder
    } cases[] = {
        {"missing", [](const QString& site) { QDir(site).removeRecursively(); },
         QStringLiteral("Corvane can not locate %1/Site.cvi or there is a problem accessing it.")},
        {"not a database",
         [](const QString& site) {
             QFile file(site + QStringLiteral("/Database/Cards.mdb"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("not a database at all\n");
         },
         QStringLiteral("file is not a database\r\n\r\nFile: %1/Database/Cards.mdb")},
        {"wrong tables",
         [&](const QString& site) {
             replaceWithTable(site + QStringLiteral("/Database/Users2.mdb"), "CREATE TABLE Other (x)");
         },
         QStringLiteral("no such table: Users\r\n\r\nFile: %1/Database/Users2.mdb")},
    };
    for (const auto& c : cases) {
        TempSettings settings;
        const QString site = settings.Home() + QStringLiteral("/Installations/Site");
        ASSERT_TRUE(WriteEmptyInstallation(site, QStringLiteral("Site.cvi"), QStringLiteral("Site"),
                                           QStringLiteral("123456")));
        c.spoil(site);
        {
            CSettingsStore store;
            store.WriteString(QStringLiteral("Recent File List"), QStringLiteral("File1"),
                              site + QStringLiteral("/Site.cvi"));
            store.WriteInt(QStringLiteral("Setup"), QStringLiteral("First launch of CV"), 0);
            ASSERT_TRUE(store.Sync());
        }
        // The settings' scratch folder holds the program folder as a test's own folder does.
        QProcess corvane;
        corvane.setProcessEnvironment(WithoutDisplay(ProgramEnvironment(QFileInfo(settings.Home()).path())));
        corvane.start(Program(), {QStringLiteral("\\A")});
        ASSERT_TRUE(corvane.waitForFinished(60000)) << c.what;
        EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(corvane.exitCode(), 1) << c.what;
        QFile log(settings.Home() + QStringLiteral("/TaskSchedulerLog.txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << c.what;
        const QString text = QString::fromUtf8(log.readAll());
        const QRegularExpression block(
            QStringLiteral(
                "^Task Scheduler Log for Corvane\r\n\r\n[A-Z][a-z]+ \\d\\d, \\d{4} \\d\\d:\\d\\d Start "
                "auto-update for "
                "Site\r\n(.*)\r\n[A-Z][a-z]+ \\d\\d, \\d{4} \\d\\d:\\d\\d End auto-update for Site$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = block.match(text);
        ASSERT_TRUE(match.hasMatch()) << c.what << "\n" << qPrintable(text);
        EXPECT_TRUE(match.captured(1).contains(c.said.arg(site))) << c.what << "\n" << qPrintable(text);
    }
}

namespace {
// The installation a first start writes into a test's program folder.
QString DemoFolder(const TempFolder& folder) {
    return folder.File(QStringLiteral("home/Installations/Dudu Zavuzuridazev(DEMO)"));
}

// The rows a statement gives on one of the installation's database files (none for a change),
// through a connection of its own that is gone again when it returns.
QList<QVariantList> Rows(const QString& file, const QString& statement, const QVariantList& values = {}) {
    static int connections = 0;
    const QString name = QStringLiteral("start-test-%1").arg(++connections);
    QList<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open()) << file.toStdString();
        QSqlQuery query(db);
        query.prepare(statement);
        for (const QVariant& value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << statement.toStdString() << ": "
                                  << query.lastError().text().toStdString();
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Each simulated controller of network A holds its own image byte for byte.
void ExpectControllersHoldTheirImages(SimProcess& sim, const TempFolder& folder) {
    const QString site = DemoFolder(folder);
    const QList<QVariantList> controllers =
        Rows(site + QStringLiteral("/Database/Tarviks2.mdb"),
             QStringLiteral("SELECT NodeAddress, FileName FROM Tarviks WHERE NetAddress = 1"));
    ASSERT_EQ(controllers.size(), 2);
    for (const QVariantList& controller : controllers) {
        const int node = controller[0].toInt();
        QFile image(site + QStringLiteral("/Tarviks/") + controller[1].toString());
        ASSERT_TRUE(image.open(QIODevice::ReadOnly)) << image.fileName().toStdString();
        const QByteArray memory = sim.Memory(node, folder.File(QStringLiteral("A%1").arg(node)));
        EXPECT_FALSE(memory.isEmpty()) << "node " << node;
        EXPECT_TRUE(memory == image.readAll()) << "node " << node;
    }
}
} // namespace

// A scheduled run on a first start (no installation yet) writes the demonstration and works on
// nothing: it says so and exits 1, and the controllers on its port get not one frame.
TEST_F(StartTest, AScheduledRunOnAFirstStartProgramsNothingAndSaysThereWasNoInstallation) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    EXPECT_EQ(m_sim->Frames(1), 0);
    EXPECT_EQ(m_sim->Frames(2), 0);
    EXPECT_TRUE(
        QFileInfo(m_folder.File(QStringLiteral("home/Installations/Dudu Zavuzuridazev(DEMO)"))).isDir());
    QFile log(m_folder.File(QStringLiteral("home/TaskSchedulerLog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" Start auto-update for Dudu Zavuzuridazev(DEMO)")));
    EXPECT_EQ(lines[3], QStringLiteral(
                            "There was no installation for the auto-update: this first start of corvane "
                            "wrote the demonstration installation, which a scheduled run does not work on."));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral(" End auto-update for Dudu Zavuzuridazev(DEMO)")));
    EXPECT_FALSE(QFile::exists(m_folder.File(QStringLiteral("home/TaskSchedulerRun.txt"))));
}

// A run killed while it programs leaves its marker (owner only); the next run names it first.
TEST_F(StartTest, ARunThatWasKilledIsNamedByTheNextRun) {
    const QString marker = m_folder.File(QStringLiteral("home/TaskSchedulerRun.txt"));
    const QString logPath = m_folder.File(QStringLiteral("home/TaskSchedulerLog.txt"));
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    ASSERT_NO_FATAL_FAILURE(StartIntoProgramming());
    ASSERT_EQ(m_corvane.state(), QProcess::Running) << "ended before it was killed";
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("pid %1\n").arg(m_corvane.processId()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nkind auto-update\n"))) << text.toStdString();
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    QFile before(logPath);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const qint64 logged = before.size();
    m_corvane.kill();
    ASSERT_TRUE(m_corvane.waitForFinished(10000));
    // The killed run's claim on the port ended with it: no exclusive mode stays on the terminal,
    // which would refuse every later opener but root.
    {
        const int fd = ::open(QFile::encodeName(m_sim->Path()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0) << "the port: " << std::strerror(errno);
        int exclusive = -1;
        EXPECT_TRUE(fd >= 0 && ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive == 0) << exclusive;
        if (fd >= 0)
            ::close(fd);
    }
    const QDateTime start =
        QDateTime::fromString(text.section(QStringLiteral("start "), 1).section('\n', 0, 0), Qt::ISODate);
    ASSERT_TRUE(start.isValid());

    m_corvane.start(Program(), {QStringLiteral("\\A")});
    ASSERT_TRUE(m_corvane.waitForFinished(120000));
    EXPECT_EQ(m_corvane.exitCode(), 0);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(logged);
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1],
              QStringLiteral("The auto-update started %1 did not end (it was killed or the machine stopped).")
                  .arg(QLocale::c().toString(start, QStringLiteral("MMMM dd, yyyy HH:mm"))));
    EXPECT_EQ(lines[2], QString());
    EXPECT_TRUE(lines[3].contains(QStringLiteral(" Start auto-update for ")))
        << lines.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(marker)) << "the run that ended took its marker away";
}

namespace {
// A scheduled run on a first start in a program folder of its own (made beforehand, the user's
// alone), bounded: its exit code, or -1 when it had to be killed.
int FirstScheduledRun(const TempFolder& folder, QByteArray* standardError = nullptr) {
    QProcess corvane;
    QProcessEnvironment env = WithoutDisplay(ProgramEnvironment(folder.Path()));
    env.insert(QStringLiteral("CORVANE_COM1"), folder.File(QStringLiteral("no-such-port")));
    corvane.setProcessEnvironment(env);
    corvane.start(Program(), {QStringLiteral("\\A")});
    if (!corvane.waitForFinished(60000) || corvane.exitStatus() != QProcess::NormalExit) {
        corvane.kill();
        corvane.waitForFinished(10000);
        return -1;
    }
    if (standardError)
        *standardError = corvane.readAllStandardError();
    return corvane.exitCode();
}
} // namespace

// What lies at a marker's name, or at its temporary's, may be anything: a run reads only a regular
// file of a marker's size, writes through no link, recovers no folder outside the installations that
// no restore of its own recorded, and ends with its lines. A marker whose pid now belongs to another
// process (a kernel thread, or a process that started at another moment) is a run that was killed.
TEST_F(StartTest, HostileOrStaleMarkersNeitherStopARunNorReachOutside) {
    QProcess impostor; // a live process called corvane, started after the marker says
    const struct {
        const char* what;
        std::function<void(const QString& home, const QString& outside)> plant;
        const char* said; // in the task log; %1 the program folder
        std::function<void(const QString& home, const QString& outside)> untouched;
    } cases[] = {
        {"run marker is a FIFO",
         [](const QString& home, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(home + "/TaskSchedulerRun.txt").constData(), 0600), 0);
         },
         "%1/TaskSchedulerRun.txt is not a marker corvane wrote (it is a FIFO): it was not read, and was "
         "moved to %1/TaskSchedulerRun.txt.set-aside.",
         nullptr},
        {"run marker links to /dev/zero",
         [](const QString& home, const QString&) {
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), home + "/TaskSchedulerRun.txt"));
         },
         "%1/TaskSchedulerRun.txt is not a marker corvane wrote (it is a link to /dev/zero)", nullptr},
        {"run marker's temporary links outside",
         [](const QString& home, const QString& outside) {
             WriteWholeFile(outside + "/kept", "keep");
             ASSERT_TRUE(QFile::setPermissions(outside + "/kept", QFile::ReadOwner | QFile::WriteOwner |
                                                                      QFile::ReadGroup | QFile::ReadOther));
             ASSERT_TRUE(QFile::link(outside + "/kept", home + "/TaskSchedulerRun.txt.new"));
         },
         " Start auto-update for ",
         [](const QString&, const QString& outside) {
             EXPECT_EQ(ReadWholeFile(outside + "/kept"), "keep");
             EXPECT_TRUE(QFileInfo(outside + "/kept").permissions() & QFile::ReadOther);
         }},
        {"restore marker is a FIFO",
         [](const QString& home, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(home + "/RestoreInProgress.json").constData(), 0600), 0);
         },
         "%1/RestoreInProgress.json is not a marker corvane wrote (it is a FIFO): it was not read, and was "
         "moved to %1/RestoreInProgress.json.set-aside.",
         nullptr},
        {"restore marker links to /dev/zero",
         [](const QString& home, const QString&) {
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), home + "/RestoreInProgress.json"));
         },
         "%1/RestoreInProgress.json is not a marker corvane wrote (it is a link to /dev/zero)", nullptr},
        {"restore marker names a folder outside",
         [](const QString& home, const QString& outside) {
             for (const char* work : {"/.victim.previous", "/.victim.restoring"}) {
                 ASSERT_TRUE(QDir().mkpath(outside + work));
                 WriteWholeFile(outside + work + "/file", "someone's");
             }
             WriteWholeFile(home + "/RestoreInProgress.json",
                            QStringLiteral("{\"folders\": [\"%1/victim\"]}").arg(outside).toUtf8());
         },
         "These folders beside them were not made by the restore and were left as they are:",
         [](const QString&, const QString& outside) {
             EXPECT_FALSE(QFileInfo::exists(outside + "/victim"));
             EXPECT_EQ(ReadWholeFile(outside + "/.victim.previous/file"), "someone's");
             EXPECT_EQ(ReadWholeFile(outside + "/.victim.restoring/file"), "someone's");
         }},
        {"run marker names pid 2 (a kernel thread)",
         [](const QString& home, const QString&) {
             WriteWholeFile(home + "/TaskSchedulerRun.txt",
                            "pid 2\nstart 2026-12-01T02:30:00\nkind auto-update\n");
         },
         "The auto-update started December 01, 2026 02:30 did not end (it was killed or the machine "
         "stopped).",
         nullptr},
        {"run marker names a corvane that started at another moment",
         [&impostor](const QString& home, const QString& outside) {
             ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), outside + "/corvane"));
             ASSERT_TRUE(QFile::setPermissions(outside + "/corvane", QFile::ReadOwner | QFile::ExeOwner));
             impostor.start(outside + "/corvane", {QStringLiteral("600")});
             ASSERT_TRUE(impostor.waitForStarted());
             WriteWholeFile(
                 home + "/TaskSchedulerRun.txt",
                 QStringLiteral("pid %1\nstart 2026-12-01T02:45:00\nkind auto-backup\nstarted 1\nboot %2\n")
                     .arg(impostor.processId())
                     .arg(CurrentBootId())
                     .toUtf8());
         },
         "The auto-backup started December 01, 2026 02:45 did not end (it was killed or the machine "
         "stopped).",
         [&impostor](const QString&, const QString&) {
             impostor.kill();
             impostor.waitForFinished(10000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const QString home = folder.File(QStringLiteral("home"));
        const QString outside = folder.File(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkdir(home));
        ASSERT_TRUE(QDir().mkdir(outside));
        ASSERT_NO_FATAL_FAILURE(c.plant(home, outside));

        // A first start: it writes the demonstration, works on nothing and exits 1.
        EXPECT_EQ(FirstScheduledRun(folder), 1);
        const QString log = QString::fromUtf8(ReadWholeFile(home + QStringLiteral("/TaskSchedulerLog.txt")));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.said).replace(QStringLiteral("%1"), home)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral(" End auto-update for "))) << log.toStdString();
        EXPECT_FALSE(QFile::exists(home + QStringLiteral("/TaskSchedulerRun.txt")));
        if (c.untouched)
            c.untouched(home, outside);
        if (HasFailure())
            break;
    }
}

// A program folder, or its Installations/, that other users can write in is refused before anything
// is made in it: they could have left a FIFO, a link or a marker of their own there.
TEST_F(StartTest, AProgramFolderOthersCanWriteInIsRefused) {
    const struct {
        const char* folder;
        QFile::Permissions mode;
        const char* said; // %1 the folder
    } cases[] = {
        {"home", QFile::Permissions(0x7777),
         "Corvane cannot use the folder %1: other users can write in it (mode 0777)."},
        {"home/Installations",
         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
             QFile::ExeGroup,
         "Corvane cannot use the folder %1: other users can write in it (mode 0770)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        TempFolder folder;
        const QString refused = folder.File(QString::fromLatin1(c.folder));
        ASSERT_TRUE(QDir().mkpath(refused));
        ASSERT_TRUE(QFile::setPermissions(refused, c.mode));
        QByteArray said;
        EXPECT_EQ(FirstScheduledRun(folder, &said), 1);
        EXPECT_TRUE(QString::fromUtf8(said).contains(QString::fromLatin1(c.said).arg(refused)))
            << said.toStdString();
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("home/TaskSchedulerLog.txt"))));
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("home/Backups"))));
    }
}

// A program folder that belongs to another user is refused, even where its mode lets this user in.
TEST_F(StartTest, AProgramFolderOfAnotherUserIsRefused) {
    TempFolder folder;
    const QString home = folder.File(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkdir(home));
    if (::chown(QFile::encodeName(home).constData(), ::geteuid() + 1, gid_t(-1)) != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    QByteArray said;
    EXPECT_EQ(FirstScheduledRun(folder, &said), 1);
    EXPECT_TRUE(QString::fromUtf8(said).contains(
        QStringLiteral("Corvane cannot use the folder %1: it belongs to another user (uid %2).")
            .arg(home)
            .arg(::geteuid() + 1)))
        << said.toStdString();
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// Stopped from outside while it programs, an update run says so and fails its network; the queue
// it leaves is what the next run sends, after which both controllers hold their images.
TEST_F(StartTest, AnUpdateRunStoppedFromOutsideFailsAndKeepsItsQueue) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    ASSERT_NO_FATAL_FAILURE(StartIntoProgramming());
    ASSERT_EQ(m_corvane.state(), QProcess::Running) << "ended before it was stopped";
    m_corvane.terminate();
    ASSERT_TRUE(m_corvane.waitForFinished(60000));
    EXPECT_EQ(m_corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_corvane.exitCode(), 1);
    QFile log(m_folder.File(QStringLiteral("home/TaskSchedulerLog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(" Stopped from outside before the auto-update ended\r\nNet A failed.\r\n"))
        << text.toStdString();
    // Nothing ran on the installation once it was closed.
    EXPECT_FALSE(text.contains("Operation is not allowed when the object is closed.")) << text.toStdString();

    m_corvane.start(Program(), {QStringLiteral("\\A")});
    ASSERT_TRUE(m_corvane.waitForFinished(120000));
    EXPECT_EQ(m_corvane.exitCode(), 0);
    ExpectControllersHoldTheirImages(*m_sim, m_folder);
}

// A second scheduled run while the first is programming: the first is not closed half-way and ends
// as it would alone; the second says in the log that corvane is in use and exits 1.
TEST_F(StartTest, ASecondScheduledRunLeavesTheFirstToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    ASSERT_NO_FATAL_FAILURE(StartIntoProgramming());
    QProcess& first = m_corvane;
    ASSERT_EQ(first.state(), QProcess::Running) << "ended before the second run started";

    QProcess second;
    second.setProcessEnvironment(m_env);
    second.start(Program(), {QStringLiteral("\\A")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);

    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    QFile log(m_folder.File(QStringLiteral("home/TaskSchedulerLog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(" Could not start auto-update: corvane is in use\r\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Stopped from outside"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\r\nNet A passed.\r\n")), 1) << text.toStdString();
    ExpectControllersHoldTheirImages(*m_sim, m_folder);
}

// Started under umask 000, the program still makes its folders 0700 and its files 0600: the
// settings hold the dialling settings, the installations the controller passwords.
TEST_F(StartTest, UnderUmaskZeroTheProgramsFoldersAndFilesAreTheUsersAlone) {
    const mode_t mask = ::umask(0);
    const bool started = StartOffscreen();
    ::umask(mask);
    ASSERT_TRUE(started);
    AwaitSettings();
    m_corvane.terminate();
    ASSERT_TRUE(m_corvane.waitForFinished(60000));
    ASSERT_TRUE(
        QFileInfo(m_folder.File(QStringLiteral("home/Installations/Dudu Zavuzuridazev(DEMO)/Database")))
            .isDir());

    QStringList open;
    for (const QString& top :
         {m_folder.File(QStringLiteral("home")), m_folder.File(QStringLiteral("config"))}) {
        QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList paths{top};
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            struct stat info = {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
            if ((S_ISDIR(info.st_mode) && (info.st_mode & 07777) != 0700) ||
                (S_ISREG(info.st_mode) && (info.st_mode & 077) != 0))
                open << QString::asprintf("%s %o", qPrintable(path), info.st_mode & 07777);
        }
    }
    EXPECT_TRUE(open.isEmpty()) << open.join(u'\n').toStdString();
}

namespace {
// What a run is to do on the demonstration: network A's door schedule A of every controller set to a
// value, and the data marked to be programmed (without the last-programmed copies, the whole images).
void ChangeDoorSchedules(const TempFolder& folder, int schedules, bool wholeImages) {
    const QString site = DemoFolder(folder);
    Rows(site + QStringLiteral("/Database/Tarviks2.mdb"),
         QStringLiteral("UPDATE Tarviks SET DoorScheduleA = ? WHERE NetAddress = 1"), {schedules});
    const QStringList installations = QDir(site).entryList({QStringLiteral("*.cvi")}, QDir::Files);
    ASSERT_EQ(installations.size(), 1);
    CIniFile ini(site + u'/' + installations[0]);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Installation Settings"),
                                QStringLiteral("Data To Program To Network"), QStringLiteral("1")));
    if (wholeImages) {
        QDir copies(site + QStringLiteral("/Last Programmed On Net"));
        for (const QString& name : copies.entryList(QDir::Files))
            ASSERT_TRUE(copies.remove(name)) << name.toStdString();
    }
}

// The images of network A's controllers, by file name.
QMap<QString, QByteArray> Images(const TempFolder& folder) {
    QMap<QString, QByteArray> images;
    const QString site = DemoFolder(folder);
    for (const QVariantList& row : Rows(site + QStringLiteral("/Database/Tarviks2.mdb"),
                                        QStringLiteral("SELECT FileName FROM Tarviks WHERE NetAddress = 1")))
        images[row[0].toString()] = ReadWholeFile(site + QStringLiteral("/Tarviks/") + row[0].toString());
    return images;
}

int ExitButtonRecords(const TempFolder& folder) {
    const QList<QVariantList> rows = Rows(DemoFolder(folder) + QStringLiteral("/Database/EventLog.mdb"),
                                          QStringLiteral("SELECT COUNT(*) FROM Eventlog WHERE Type = 7"));
    return rows.isEmpty() ? -1 : rows[0][0].toInt();
}
} // namespace

// A scheduled run killed at a chosen moment, then a change to the installation, then a run to its
// end: that run passes, each controller holds its image with the newer change, the queue's rows and
// files name the same commands (none, once sent), each controller's last-programmed copy is what it
// holds, and every event-log record is stored once.
TEST_F(StartTest, ARunKilledAnywhereIsMadeGoodByTheNextRun) {
    constexpr int kLogRecords = 50;
    const struct {
        const char* moment;
        bool blank;      // new controllers that were never programmed; otherwise the last case's
        bool logRecords; // node 1's event log holds kLogRecords
        std::function<bool(SimProcess& sim, const QString& site)> reached;
    } cases[] = {
        {"while the command files are written", true, false,
         [](SimProcess&, const QString& site) {
             return !QDir(site + QStringLiteral("/NetCommands")).isEmpty(QDir::Files | QDir::Hidden);
         }},
        {"half-way through node 1, node 2 not begun", true, false,
         [](SimProcess& sim, const QString&) { return sim.Frames(1) >= 130; }},
        {"while the event log is collected", false, true,
         [](SimProcess& sim, const QString&) { return sim.LogRecords(1) < kLogRecords; }},
    };
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    const QString site = DemoFolder(m_folder);
    int schedules = 0x0100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        if (c.blank) {
            // A write that never arrives shows on a blank controller.
            ASSERT_NO_FATAL_FAILURE(StartSimulator());
        }
        ASSERT_NO_FATAL_FAILURE(ChangeDoorSchedules(m_folder, ++schedules, c.blank));
        const int storedBefore = ExitButtonRecords(m_folder);
        // Records that differ from one another: the same bytes again would be the same reply resent.
        for (int record = 0; c.logRecords && record < kLogRecords; ++record)
            ASSERT_TRUE(m_sim->Do(QStringLiteral("log 1 add 7 %1 %2 0 0 0 0 0")
                                      .arg(0x80 | (record % 4))
                                      .arg(record)
                                      .toLatin1()));

        m_corvane.start(Program(), {QStringLiteral("\\A")});
        ASSERT_TRUE(m_corvane.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!c.reached(*m_sim, site) && m_corvane.state() == QProcess::Running &&
               waited.elapsed() < 120000)
            QThread::msleep(1);
        ASSERT_EQ(m_corvane.state(), QProcess::Running) << "ended before it was killed";
        m_corvane.kill();
        ASSERT_TRUE(m_corvane.waitForFinished(10000));

        // A newer change of the same bytes, made before the next run.
        const QMap<QString, QByteArray> older = Images(m_folder);
        ASSERT_NO_FATAL_FAILURE(ChangeDoorSchedules(m_folder, schedules | 0x4000, false));
        m_corvane.start(Program(), {QStringLiteral("\\A")});
        ASSERT_TRUE(m_corvane.waitForFinished(120000));
        EXPECT_EQ(m_corvane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_corvane.exitCode(), 0)
            << ReadWholeFile(m_folder.File(QStringLiteral("home/TaskSchedulerLog.txt")))
                   .right(600)
                   .toStdString();

        const QMap<QString, QByteArray> newer = Images(m_folder);
        ASSERT_EQ(newer.keys(), older.keys());
        for (const QString& name : newer.keys())
            EXPECT_NE(newer[name], older[name]) << name.toStdString() << ": the newer change is in the image";
        ExpectControllersHoldTheirImages(*m_sim, m_folder);

        QStringList rowFiles;
        for (const QVariantList& row : Rows(site + QStringLiteral("/Database/NetCommands.mdb"),
                                            QStringLiteral("SELECT FileName FROM NetCommands")))
            rowFiles << row[0].toString();
        const QStringList files =
            QDir(site + QStringLiteral("/NetCommands")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_EQ(rowFiles, QStringList());
        EXPECT_EQ(files, QStringList());

        for (const QString& name : newer.keys()) {
            const QByteArray copy = ReadWholeFile(site + QStringLiteral("/Last Programmed On Net/") + name);
            EXPECT_TRUE(copy.isEmpty() || copy == newer[name]) << name.toStdString();
        }
        EXPECT_EQ(m_sim->LogRecords(1), 0);
        EXPECT_EQ(ExitButtonRecords(m_folder), storedBefore + (c.logRecords ? kLogRecords : 0));
        if (HasFailure())
            break;
    }
}

// A desktop session sets the runtime folder and cron does not; both starts of the user still find
// each other. A scheduled run closes the desktop's corvane and works only once it has gone.
TEST_F(StartTest, AScheduledRunWithoutTheRuntimeFolderClosesTheDesktopsCorvane) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    QProcess desktop;
    ASSERT_TRUE(StartDesktop(desktop));

    m_corvane.setProcessEnvironment(CronEnvironment());
    m_corvane.start(Program(), {QStringLiteral("\\A")});
    const bool ended = m_corvane.waitForFinished(120000);
    // Never both at work on one installation: the desktop's corvane has closed (it may still be
    // in its process's last moments, past the point where it let the installation go).
    const bool closed = desktop.waitForFinished(60000);
    EXPECT_TRUE(closed) << "the desktop's corvane was left open";
    if (!closed) {
        desktop.kill();
        desktop.waitForFinished(10000);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(desktop.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_corvane.exitCode(), 0) << LogText().right(600).toStdString();
    EXPECT_EQ(LogText().count(QStringLiteral("\r\nNet A passed.\r\n")), 1) << LogText().toStdString();
    ExpectControllersHoldTheirImages(*m_sim, m_folder);
}

// A second interactive start without the runtime folder is refused while the first stays open.
TEST_F(StartTest, ASecondInteractiveStartWithoutTheRuntimeFolderIsRefused) {
    QProcess desktop;
    ASSERT_TRUE(StartDesktop(desktop));
    QProcess second;
    QProcessEnvironment env = CronEnvironment();
    second.setProcessEnvironment(env);
    second.start(Program(), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    const bool ended = second.waitForFinished(60000);
    if (!ended) {
        second.kill();
        second.waitForFinished(10000);
    }
    EXPECT_TRUE(ended) << "the second start came up beside the first";
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("Corvane is already running."));
    EXPECT_EQ(desktop.state(), QProcess::Running);
    desktop.terminate();
    ASSERT_TRUE(desktop.waitForFinished(60000));
}

// A run whose task log cannot be written (a file it may not write, a full disk, a folder in its
// place) says so on standard error, where cron mails it from, and exits 1.
TEST_F(StartTest, ARunThatCannotWriteItsTaskLogSaysSoOnStandardError) {
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    UsePort(m_folder.File(QStringLiteral("no-such-port")));
    const QString log = m_folder.File(QStringLiteral("home/TaskSchedulerLog.txt"));
    ASSERT_TRUE(QFile::rename(log, m_folder.File(QStringLiteral("kept.txt"))));
    const struct {
        const char* what;
        std::function<bool()> spoil;
        const char* reason;
        bool possible; // root writes whatever the modes say; /dev/full may be closed to users
    } cases[] = {
        {"read-only",
         [&] {
             return QFile::copy(m_folder.File(QStringLiteral("kept.txt")), log) &&
                    QFile::setPermissions(log, QFile::ReadOwner);
         },
         "Permission denied", ::geteuid() != 0},
        {"full disk", [&] { return QFile::link(QStringLiteral("/dev/full"), log); },
         "No space left on device", ::access("/dev/full", W_OK) == 0},
        {"a folder", [&] { return QDir().mkdir(log); }, "Is a directory", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.possible)
            continue;
        ASSERT_TRUE(c.spoil());
        m_corvane.start(Program(), {QStringLiteral("\\A")});
        ASSERT_TRUE(m_corvane.waitForFinished(60000));
        EXPECT_EQ(m_corvane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_corvane.exitCode(), 1);
        const QString said = QString::fromUtf8(m_corvane.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("Corvane could not write its task log %1: %2\n")
                                      .arg(log, QLatin1String(c.reason))))
            << said.toStdString();
        // Removed as what it is: a link goes, never what it points to.
        if (QFileInfo(log).isSymLink() || QFileInfo(log).isFile())
            QFile::remove(log);
        else
            QDir(log).removeRecursively();
    }
}

// The limit settings of a scheduled run out of range are held between a minute and a week, and the
// run's log says so; a limit far beyond a week no longer stops the run at once.
TEST_F(StartTest, RunLimitSettingsOutOfRangeAreHeldAndLogged) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    // Programmed once, so the runs below have only their connections and event logs to do.
    m_corvane.start(Program(), {QStringLiteral("\\A")});
    ASSERT_TRUE(m_corvane.waitForFinished(120000));
    ASSERT_EQ(m_corvane.exitCode(), 0) << LogText().right(600).toStdString();
    const struct {
        int minutes;
        int held;
    } cases[] = {{-1, 1}, {0, 1}, {35792, 10080}, {1000000000, 10080}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        {
            CSettingsStore store(m_settings);
            store.WriteInt(QStringLiteral("Options"), QStringLiteral("Scheduled Run Limit Floor Minutes"),
                           c.minutes);
            store.WriteInt(QStringLiteral("Options"), QStringLiteral("Scheduled Run Limit Ceiling Minutes"),
                           c.minutes);
            ASSERT_TRUE(store.Sync());
        }
        const qsizetype before = LogText().size();
        m_corvane.start(Program(), {QStringLiteral("\\A")});
        ASSERT_TRUE(m_corvane.waitForFinished(120000));
        const QString text = LogText().mid(before);
        EXPECT_EQ(m_corvane.exitCode(), 0) << text.toStdString();
        for (const char* setting : {"Ceiling", "Floor"})
            EXPECT_TRUE(
                text.contains(QStringLiteral("\r\nThe setting \"Scheduled Run Limit %1 Minutes\" is %2 "
                                             "minutes, outside 1 to 10080: %3 is used.\r\n")
                                  .arg(QLatin1String(setting))
                                  .arg(c.minutes)
                                  .arg(c.held)))
                << setting << "\n"
                << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("ran past its limit"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nNet A passed.\r\n"))) << text.toStdString();
    }
}
