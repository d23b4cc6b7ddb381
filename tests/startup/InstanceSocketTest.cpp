// The instance socket belongs to its user: it lies in a folder nobody else can enter, a name held by
// anything else stops the start with a message, and neither side talks to another user's program.
#include "startup/StartupFixture.h"

#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/ScopedState.h"
#include "support/ScriptedMessageBox.h"

#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/stat.h>

namespace {

constexpr uid_t kOtherUser = 65534;

// Runs work in a child process acting as another user that may still reach any path (as a mistake
// of modes would let it): its file-system identity stays root's, its peer credentials are the other
// user's. Answers the child's exit status; -1 when it could not run.
int AsOtherUser(const std::function<int()>& work) {
    return ExitOfChild([&] {
        if (::setresuid(kOtherUser, kOtherUser, 0) != 0)
            return 90;
        ::setfsuid(0);
        return work();
    });
}

sockaddr_un Address(const QString& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(),
                std::min(size_t(name.size()), sizeof address.sun_path - 1));
    return address;
}

} // namespace

// A desktop session sets the runtime folder and cron does not: the socket lies beside the user's
// settings store all the same, so every start of the user finds it, in a folder only its user can
// enter, made so whatever the umask.
TEST(InstanceSocketTest, TheDefaultSocketIsTheSameForEverySessionAndPrivate) {
    TempSettings settings;
    TempFolder open, closed;
    ASSERT_EQ(::chmod(QFile::encodeName(open.Path()).constData(), 0755), 0);
    const QString folder = QFileInfo(settings.StoreFile()).path() + QStringLiteral("/Corvane");
    const QString socket = folder + QStringLiteral("/corvane.socket");
    const struct {
        const char* runtime;
        QByteArray value;
    } cases[] = {
        {"unset", QByteArray()},
        {"open to others", open.Path().toUtf8()},
        {"private", closed.Path().toUtf8()},
    };
    for (const auto& c : cases) {
        CScopedEnv runtime("XDG_RUNTIME_DIR", c.value);
        EXPECT_EQ(CSingleInstance::DefaultName(), socket) << c.runtime;
    }
    const mode_t mask = ::umask(0);
    const QString problem = CSingleInstance(socket).PlaceProblem();
    ::umask(mask);
    EXPECT_EQ(problem, QString());
    EXPECT_EQ(FileMode(folder), mode_t(0700));

    // A folder there that others may enter is not used.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_EQ(CSingleInstance(socket).PlaceProblem(),
              QStringLiteral("Corvane cannot start: the folder %1 of its instance socket must belong to you "
                             "and be closed to other users.")
                  .arg(folder));
}

// A plain file or another user's socket at the name: the start says why and ends; what lies there
// stays, and no "in use" is pretended.
TEST_F(StartupTest, ANameHeldBySomethingElseStopsTheStartWithAMessage) {
    const struct {
        const char* what;
        std::function<bool(const QString&)> hold;
        bool needsRoot;
    } cases[] = {
        {"plain file",
         [](const QString& name) {
             QFile file(name);
             return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
         },
         false},
        {"another user's socket",
         [](const QString& name) {
             return LeaveSocketFile(name) &&
                    ::lchown(QFile::encodeName(name).constData(), kOtherUser, kOtherUser) == 0;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        ASSERT_TRUE(c.hold(SocketName()));
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        EXPECT_FALSE(CAppStartup::InitInstance({}));
        EXPECT_EQ(
            boxes.Texts(),
            QStringList{QStringLiteral("Corvane cannot start: %1 is not a socket of yours, so it cannot "
                                       "tell whether Corvane is already running.\nRemove it or find "
                                       "out who made it.")
                            .arg(SocketName())});
        EXPECT_FALSE(g_bClassRegistered);
        EXPECT_TRUE(QFileInfo(SocketName()).exists() || QFileInfo(SocketName()).isSymLink());
        EndRun();
        QFile::remove(SocketName());
    }
}

// A program of another user that reaches the socket anyway is not answered: no close, no open, no
// coming forward.
TEST(InstanceSocketTest, ARequestFromAnotherUserIsNotAnswered) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    TempFolder folder;
    const QString name = folder.File(QStringLiteral("corvane.socket"));
    RunningInstance first(name);
    ASSERT_TRUE(first.Listening());
    const int status = AsOtherUser([&] {
        const sockaddr_un address = Address(name);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return 2;
        const char request[] = "activate\nopen /tmp/x.cvi\nclose\n";
        // The program may hang up before the request is even written; that is its answer too.
        const ssize_t sent = ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EPIPE || errno == ECONNRESET))
            return 0;
        if (sent != ssize_t(sizeof request - 1))
            return 3;
        // The program hangs up without a word.
        pollfd wait = {fd, POLLIN, 0};
        if (::poll(&wait, 1, 30000) != 1)
            return 4;
        char answer = 0;
        const ssize_t got = ::read(fd, &answer, 1);
        return got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 5;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first.Activated(), 0);
    EXPECT_EQ(first.CloseRequests(), 0);
    EXPECT_EQ(first.Opened(), QString());
    // Its own user is still answered.
    EXPECT_EQ(CSingleInstance(name).Activate(), CSingleInstance::Activated);
}

// A listener of another user at the name: nothing is sent to it, not even a file's name.
TEST(InstanceSocketTest, NothingIsSentToAnotherUsersProgram) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    TempFolder folder;
    const QString name = folder.File(QStringLiteral("corvane.socket"));
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    std::atomic<int> status{-1};
    QThread* other = QThread::create([&] {
        status = AsOtherUser([&] {
            const sockaddr_un address = Address(name);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(fd, 4) != 0)
                return 2;
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                return 3;
            char end = 0;
            // Until the test is done; then whatever reached the socket is looked at.
            if (::read(done[0], &end, 1) < 0)
                return 4;
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
            if (client < 0)
                return 0;
            char received = 0;
            return ::read(client, &received, 1) > 0 ? 6 : 0;
        });
    });
    other->start();
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(CSingleInstance(name).OpenInRunning(QStringLiteral("/srv/sites/North.cvi")),
              CSingleInstance::NotOurs);
    EXPECT_EQ(CSingleInstance(name).CloseRunning(), CSingleInstance::NotOurs);
    ASSERT_EQ(::write(done[1], &byte, 1), 1);
    other->wait();
    delete other;
    EXPECT_EQ(status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}
