#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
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
} // namespace

// corvane itself: it starts without a display, enters its program folder, and when told to end
// it ends the ordinary way, saving its settings.
TEST(StartTest, StartsOffscreenAndSavesItsSettingsWhenTerminated) {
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
TEST(StartTest, AScheduledRunWithoutADisplayEndsByItselfWithItsTaskLog) {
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
