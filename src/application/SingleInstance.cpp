// The running corvane's lock and local socket, and what a later start asks through it: come forward,
// close, or open a file.

#include "application/SingleInstance.h"

#include "platform/Clock.h"
#include "platform/OwnerOnly.h"
#include "platform/SettingsStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kClose = QByteArrayLiteral("close");
const QByteArray kOpen = QByteArrayLiteral("open ");
const QByteArray kKept = QByteArrayLiteral("kept\n");
const QByteArray kDone = QByteArrayLiteral("done\n");

// How long a later start waits for an answer, and for a closing program to end.
constexpr int kAnswerMs = 10000;
constexpr int kExitMs = 60000;

} // namespace

QString CSingleInstance::DefaultName() {
    // Not the runtime folder: a desktop session sets it and cron does not, so the two would never
    // find each other. The settings store is the user's one store for every session.
    return CSettingsStore::UserStoreFolder() + QStringLiteral("/Corvane/corvane.socket");
}

QString CSingleInstance::SocketPath() const {
    // A bare name is made a path in the temporary folder, as the local socket classes do.
    return QDir::isAbsolutePath(m_name) ? m_name : QDir::tempPath() + QLatin1Char('/') + m_name;
}

QString CSingleInstance::LockPath() const {
    return SocketPath() + QStringLiteral(".lock");
}

QString CSingleInstance::PlaceProblem() const {
    if (QDir::isAbsolutePath(m_name)) {
        const QString folder = QFileInfo(m_name).path();
        if (!MakeOwnerFolders(QFileInfo(folder).path()) || !MakePrivateFolder(folder))
            return QStringLiteral("Corvane cannot start: the folder %1 of its instance socket must belong "
                                  "to you and be closed to other users.")
                .arg(folder);
    }
    if (InspectSocketPlace(SocketPath()) == SocketPlace::HeldByOther)
        return QStringLiteral("Corvane cannot start: %1 is not a socket of yours, so it cannot tell "
                              "whether Corvane is already running.\nRemove it or find out who made it.")
            .arg(SocketPath());
    struct stat info = {};
    if (::lstat(QFile::encodeName(LockPath()).constData(), &info) == 0
            ? !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            : errno != ENOENT)
        return QStringLiteral("Corvane cannot start: %1 is not a lock file of yours, so it cannot tell "
                              "whether Corvane is already running.\nRemove it or find out who made it.")
            .arg(LockPath());
    return QString();
}

CSingleInstance::CSingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

CSingleInstance::~CSingleInstance() {
    if (m_server)
        m_server->close();
    // The kernel would drop the lock at the process's end anyway; an object that goes earlier (a
    // test's program) lets it go with it.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

CSingleInstance::Lock CSingleInstance::TakeLock() {
    if (m_lockFd >= 0)
        return Taken;
    const int fd = ::open(QFile::encodeName(LockPath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0)
        return Unusable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? HeldByAnother : Unusable;
    }
    m_lockFd = fd;
    return Taken;
}

bool CSingleInstance::WaitForLock() {
    const QDeadlineTimer deadline(CClock::ScaleMs(kExitMs));
    for (;;) {
        const Lock lock = TakeLock();
        if (lock != HeldByAnother)
            return lock == Taken;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

bool CSingleInstance::LockHeldElsewhere() const {
    if (m_lockFd >= 0)
        return false;
    const int fd = ::open(QFile::encodeName(LockPath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

CSingleInstance::Found CSingleInstance::Activate() const {
    return Ask(kActivate + '\n', false);
}

CSingleInstance::Found CSingleInstance::CloseRunning() const {
    return Ask(kClose + '\n', true);
}

CSingleInstance::Found CSingleInstance::OpenInRunning(const QString& file) const {
    return Ask(kOpen + file.toUtf8() + '\n', false);
}

CSingleInstance::Found CSingleInstance::Ask(const QByteArray& request, bool waitForExit) const {
    QLocalSocket socket;
    const QDeadlineTimer deadline(CClock::ScaleMs(kAnswerMs));
    for (;;) {
        socket.connectToServer(m_name);
        if (socket.waitForConnected(CClock::ScaleMs(kAnswerMs)))
            break;
        // A program that holds the lock but does not listen yet is starting: its socket comes soon.
        if (!LockHeldElsewhere() || deadline.hasExpired())
            return NoneRunning;
        socket.abort();
        QThread::msleep(20);
    }
    // Nothing goes to a program of another user, not even a file's name.
    if (!PeerIsThisUser(socket.socketDescriptor()))
        return NotOurs;
    socket.write(request);
    socket.flush();
    if (!waitForExit) {
        // The answer says the request was carried out; a program that vanished meanwhile is gone.
        while (!socket.canReadLine() && socket.waitForReadyRead(CClock::ScaleMs(kAnswerMs))) {
        }
        if (!socket.canReadLine())
            return NoneRunning;
        return request.startsWith(kOpen) ? FileHandedOver : Activated;
    }
    // A closing program keeps the connection until it has ended; one that refused answers "kept".
    while (socket.state() == QLocalSocket::ConnectedState && !socket.canReadLine()) {
        if (!socket.waitForReadyRead(CClock::ScaleMs(kExitMs)))
            break;
    }
    if (socket.canReadLine() && socket.readLine() == kKept)
        return StillRunning;
    return socket.state() == QLocalSocket::ConnectedState ? StillRunning : Closed;
}

bool CSingleInstance::Listen() {
    if (m_server && m_server->isListening())
        return true;
    delete m_server;
    m_server = nullptr;
    // Only the holder of the lock listens, so a socket file found now was left by a program that
    // ended without closing it, and is taken over.
    if (TakeLock() != Taken)
        return false;
    // Only our own socket file is replaced, never a file or socket someone else put there.
    if (InspectSocketPlace(SocketPath()) == SocketPlace::HeldByOther)
        return false;
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
    return true;
}

bool CSingleInstance::IsListening() const {
    return m_server && m_server->isListening();
}

void CSingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Another user may reach the socket only through a mistake of modes: it is not answered.
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnRequest(socket); });
        if (socket->canReadLine())
            OnRequest(socket);
    }
}

void CSingleInstance::OnRequest(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().chopped(1);
        if (line == kActivate) {
            if (m_onActivate)
                m_onActivate();
            socket->write(kDone);
        } else if (line == kClose) {
            // The connection stays open until this program ends, so the asker knows it has gone.
            const bool closed = m_onClose && m_onClose();
            if (!closed)
                socket->write(kKept);
        } else if (line.startsWith(kOpen)) {
            if (m_onOpen)
                m_onOpen(QString::fromUtf8(line.mid(kOpen.size())));
            socket->write(kDone);
        }
        socket->flush();
    }
}
