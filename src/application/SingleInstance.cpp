// The running corvane's local socket and what a later start asks through it: come forward, close,
// or open a file.

#include "application/SingleInstance.h"

#include "platform/Clock.h"
#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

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
    // Under cron the runtime folder is often not set; a shared folder such as /tmp would let another
    // user take the name first.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime + QStringLiteral("/corvane.socket");
    return QDir::currentPath() + QStringLiteral("/Sockets/corvane.socket");
}

QString CSingleInstance::SocketPath() const {
    // A bare name is made a path in the temporary folder, as the local socket classes do.
    return QDir::isAbsolutePath(m_name) ? m_name : QDir::tempPath() + QLatin1Char('/') + m_name;
}

QString CSingleInstance::PlaceProblem() const {
    if (QDir::isAbsolutePath(m_name)) {
        const QString folder = QFileInfo(m_name).path();
        if (!MakePrivateFolder(folder))
            return QStringLiteral("Corvane cannot start: the folder %1 of its instance socket must belong "
                                  "to you and be closed to other users.")
                .arg(folder);
    }
    if (InspectSocketPlace(SocketPath()) == SocketPlace::HeldByOther)
        return QStringLiteral("Corvane cannot start: %1 is not a socket of yours, so it cannot tell "
                              "whether Corvane is already running.\nRemove it or find out who made it.")
            .arg(SocketPath());
    return QString();
}

CSingleInstance::CSingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

CSingleInstance::~CSingleInstance() {
    if (m_server)
        m_server->close();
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
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(CClock::ScaleMs(kAnswerMs)))
        return NoneRunning;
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
    // Listening replaces a socket file of the same name, so make sure first that nobody answers on it;
    // a file left by a program that ended without closing it is taken over.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(CClock::ScaleMs(kAnswerMs)))
            return false;
    }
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
