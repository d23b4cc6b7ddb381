// One interactive corvane per user: a later start finds the running one through a local socket.

#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

// One interactive corvane per user: the running program listens on a local socket named after the
// program; a later start asks it to come forward, to close (a scheduled start), or to open a file
// (the desktop's open request). The socket lies in a folder only its user can enter, and either side
// talks only to a peer of the same user.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // $XDG_RUNTIME_DIR/corvane.socket when that folder is this user's alone, else corvane.socket in
    // the private folder "Sockets" of the program folder (the current folder).
    static QString DefaultName();

    explicit CSingleInstance(QString name = DefaultName(), QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Client side, before this start listens.
    // NotOurs: the name answers for another user.
    enum Found { NoneRunning, Activated, Closed, StillRunning, FileHandedOver, NotOurs };
    // Why the name cannot serve as this user's socket (a folder others may enter, a plain file or
    // another user's socket at the name); empty when it can. Makes the socket's folder when missing.
    QString PlaceProblem() const;
    // Asks a running program to come forward.
    Found Activate() const;
    // Asks a running program to close and waits, bounded, until it has gone.
    Found CloseRunning() const;
    // Hands a file to a running program to open.
    Found OpenInRunning(const QString& file) const;

    // Server side: from now on later starts find this program. False when the name is taken.
    bool Listen();
    bool IsListening() const;

    // What the running program does for a later start. onClose answers whether the window closed.
    std::function<void()> m_onActivate;
    std::function<bool()> m_onClose;
    std::function<void(const QString&)> m_onOpen;

private:
    Found Ask(const QByteArray& request, bool waitForExit) const;
    void OnConnection();
    void OnRequest(QLocalSocket* socket);

    // The socket file's full path.
    QString SocketPath() const;

    QString m_name;
    QLocalServer* m_server = nullptr;
};
