// A scratch program folder for each start-up test, and another corvane already running for the
// tests of a second start.
#pragma once

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/RunLedger.h"
#include "application/SingleInstance.h"
#include "platform/OwnerOnly.h"
#include "platform/ProgramFolder.h"
#include "support/SavedInstallationState.h"
#include "support/SetupScope.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"
#include "views/AppStartup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A socket file that nobody serves, as a program killed while listening leaves it.
inline bool LeaveSocketFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// A start-up in a scratch program folder with its own settings, desktop data and instance socket.
class StartupTest : public ::testing::Test {
protected:
    // A start-up fills the application object and the network tables and marks its end.
    CSavedInstallationState m_savedState;
    CSavedValue<bool> m_startupDone{g_bStartupDone};
    CScopedProgramSetup m_programSetup;

    void SetUp() override {
        m_oldCwd = QDir::currentPath();
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_data.Path().toUtf8());
        ASSERT_FALSE(EnterProgramFolder().isEmpty());
        m_home = QDir::currentPath();
        // Where the program's own default puts it for settings in m_data's "config", so that a corvane
        // started as a process with that settings folder finds it too.
        theApp.m_strInstanceName = m_data.File(QStringLiteral("config/Veltor/Corvane/corvane.socket"));
        ASSERT_TRUE(MakeOwnerFolders(QFileInfo(theApp.m_strInstanceName).path()));
    }
    void TearDown() override {
        EndRun();
        // Closing a scheduled start's window records its stop in the ledger.
        RunLedger().Reset();
        theApp.m_strInstanceName.clear();
        g_bAutoUpdate = g_bAutoBackup = g_bAutoTimeSet = g_bClassRegistered = 0;
        QDir::setCurrent(m_oldCwd);
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    QString SocketName() const { return theApp.m_strInstanceName; }
    // Ends what a start built, closing its installation so the next start opens afresh.
    static void EndRun() {
        if (theApp.m_pDocument)
            theApp.m_pDocument->OnCloseDocument();
        CAppStartup::DestroyMainWindow();
    }

    TempSettings m_settings;
    TempFolder m_data;
    QString m_home;
    QString m_oldCwd;
    QByteArray m_oldDataHome;
};

// Another corvane that is already running: its instance socket served from a thread of its own.
class RunningInstance {
public:
    explicit RunningInstance(const QString& name, bool closes = true) : m_closes(closes) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        m_instance = new CSingleInstance(name);
        m_instance->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_instance,
            [this, closes] {
                m_instance->m_onActivate = [this] { ++m_activated; };
                m_instance->m_onOpen = [this](const QString& file) { m_opened = file; };
                m_instance->m_onClose = [this, closes] {
                    ++m_closeRequests;
                    // A program that closed ends: its socket goes with it.
                    if (closes)
                        m_instance->deleteLater();
                    return closes;
                };
                m_listening = m_instance->Listen();
            },
            Qt::BlockingQueuedConnection);
    }
    ~RunningInstance() {
        // Deleted at once in its own thread, so its socket is gone when this returns: a deferred
        // deletion still pending when the loop quits would leave it listening with nobody answering.
        if (m_closeRequests == 0 || !m_closes)
            QMetaObject::invokeMethod(
                &m_context, [this] { delete m_instance; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool Listening() const { return m_listening; }
    int Activated() const { return m_activated; }
    int CloseRequests() const { return m_closeRequests; }
    // Read once the request has been answered.
    QString Opened() const { return m_opened; }

private:
    QThread m_thread;
    QObject m_context; // lives in m_thread: what the deletion runs in
    CSingleInstance* m_instance = nullptr;
    bool m_closes;
    std::atomic<bool> m_listening{false};
    std::atomic<int> m_activated{0};
    std::atomic<int> m_closeRequests{0};
    QString m_opened;
};
