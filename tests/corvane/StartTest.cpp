// The built program started as a process: offscreen start and exit, scheduled runs without a display
// and their task log, and an update run stopped from outside.
#include "application/ProgramFiles.h"
#include "application/ProgramImageHost.h"
#include "platform/SettingsStore.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {
// A program folder, settings and instance socket of the test's own (a corvane started by another
// test run must not answer it), and no platform chosen.
QProcessEnvironment ProgramEnvironment(const TempFolder& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_HOME"), folder.File(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.File(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.Path());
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

QString Program() {
    return QStringLiteral(CORVANE_BINARY_DIR "/corvane");
}

// The installations a test makes for the program get their images as the program makes them.
class StartTest : public ::testing::Test {
protected:
    CProgramImageHost m_imageHost;
    CScopedHost<IImageHost> m_imageHostScope{&m_imageHost};
};
} // namespace

// corvane itself: it starts without a display, enters its program folder, and when told to end
// it ends the ordinary way, saving its settings.
TEST_F(StartTest, StartsOffscreenAndSavesItsSettingsWhenTerminated) {
    const QString program = QStringLiteral(CORVANE_BINARY_DIR "/corvane");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "corvane is not built";
    TempFolder folder;
    QProcessEnvironment env = ProgramEnvironment(folder);
    const QString settings = folder.File(QStringLiteral("config/Veltor/Corvane.registry"));

    QProcess corvane;
    corvane.setProcessEnvironment(env);
    corvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    corvane.start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    ASSERT_TRUE(corvane.waitForStarted());
    // The first launch writes the demonstration installation into the settings once it is up.
    while (!QFile::exists(settings) && corvane.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(corvane.state(), QProcess::Running) << corvane.readAllStandardOutput().toStdString();
    EXPECT_TRUE(QFileInfo(folder.File(QStringLiteral("home/Installations"))).isDir());

    corvane.terminate();
    ASSERT_TRUE(corvane.waitForFinished(60000));
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0);
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"First launch of CV\"=dword:00000000"));
}

// A scheduled run from cron has no display: it runs offscreen, writes its task log and ends by
// itself, here failing because the demonstration's network does not answer.
TEST_F(StartTest, AScheduledRunWithoutADisplayEndsByItselfWithItsTaskLog) {
    const QString program = QStringLiteral(CORVANE_BINARY_DIR "/corvane");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "corvane is not built";
    TempFolder folder;
    QProcessEnvironment env = ProgramEnvironment(folder);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The demonstration's network A is on COM1, where nothing answers.
    env.insert(QStringLiteral("CORVANE_COM1"), folder.File(QStringLiteral("no-such-port")));

    QProcess corvane;
    corvane.setProcessEnvironment(env);
    corvane.start(program, {QStringLiteral("\\A")});
    ASSERT_TRUE(corvane.waitForFinished(120000));
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 1) << "network A failed";
    QFile log(folder.File(QStringLiteral("home/TaskSchedulerLog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "Task Scheduler Log for Corvane\r");
    EXPECT_TRUE(lines[2].contains(" Start auto-update for ")) << lines[2].toStdString();
    EXPECT_TRUE(lines.contains("Net A failed.\r"));
    EXPECT_TRUE(lines.last().contains(" End auto-update for ")) << lines.last().toStdString();
}

// Started by hand without a display: an invalid command line still gets its usage text, any other
// start says why it cannot run; neither aborts.
TEST_F(StartTest, WithoutADisplayAnInteractiveStartSaysWhyAndFails) {
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "corvane is not built";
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
        corvane.setProcessEnvironment(WithoutDisplay(ProgramEnvironment(folder)));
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
    if (!QFileInfo(Program()).isExecutable())
        GTEST_SKIP() << "corvane is not built";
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
        QProcessEnvironment env = WithoutDisplay(QProcessEnvironment::systemEnvironment());
        env.insert(QStringLiteral("CORVANE_HOME"), settings.Home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   QFileInfo(settings.Home()).path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QFileInfo(settings.Home()).path());

        QProcess corvane;
        corvane.setProcessEnvironment(env);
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
// tksim as its own program, playing the demonstration's network A with controllers that are not new.
class SimProcess {
public:
    bool Start() {
        m_sim.setProcessChannelMode(QProcess::MergedChannels);
        m_sim.start(QStringLiteral(CORVANE_BINARY_DIR "/tksim"),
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
    // Frames node N has taken.
    int Frames(int node) {
        const QString line =
            Answer(QStringLiteral("node %1 ").arg(node), QStringLiteral("show %1").arg(node).toLatin1());
        return line.section(QStringLiteral(" frames "), 1).section(' ', 0, 0).toInt();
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
} // namespace

// Stopped from outside while it programs, an update run says so and fails its network; the queue
// it leaves is what the next run sends, after which both controllers hold their images.
TEST_F(StartTest, AnUpdateRunStoppedFromOutsideFailsAndKeepsItsQueue) {
    const QString program = QStringLiteral(CORVANE_BINARY_DIR "/corvane");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "corvane is not built";
    TempFolder folder;
    SimProcess sim;
    ASSERT_TRUE(sim.Start());
    QProcessEnvironment env = ProgramEnvironment(folder);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("CORVANE_COM1"), sim.Path());

    QProcess corvane;
    corvane.setProcessEnvironment(env);
    corvane.start(program, {QStringLiteral("\\A")});
    ASSERT_TRUE(corvane.waitForStarted());
    // Well into the programming of node 1 (each controller takes a few hundred writes).
    while (sim.Frames(1) < 40 && corvane.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(corvane.state(), QProcess::Running) << "ended before it was stopped";
    corvane.terminate();
    ASSERT_TRUE(corvane.waitForFinished(60000));
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 1);
    QFile log(folder.File(QStringLiteral("home/TaskSchedulerLog.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(" Stopped from outside before the auto-update ended\r\nNet A failed.\r\n"))
        << text.toStdString();

    corvane.start(program, {QStringLiteral("\\A")});
    ASSERT_TRUE(corvane.waitForFinished(120000));
    EXPECT_EQ(corvane.exitCode(), 0);
    QDir images(folder.File(QStringLiteral("home/Installations/Dudu Zavuzuridazev(DEMO)/Tarviks")));
    QList<QByteArray> expected;
    for (const QString& name : images.entryList({QStringLiteral("Tarvik*.dat")}, QDir::Files)) {
        QFile image(images.filePath(name));
        if (image.open(QIODevice::ReadOnly))
            expected << image.readAll();
    }
    for (int node : {1, 2}) {
        const QByteArray memory = sim.Memory(node, folder.File(QStringLiteral("A%1").arg(node)));
        EXPECT_TRUE(!memory.isEmpty() && expected.contains(memory)) << "node " << node;
    }
}
