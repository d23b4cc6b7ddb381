// One corvane per user: a lock held for the process's life decides which start runs, and a later
// start finds the running one through a local socket beside the lock.

#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

// One corvane per user: the running program holds an exclusive lock on a file beside its socket for
// as long as it lives (the kernel drops it when the process ends, however it ends) and listens on a
// local socket; a later start that cannot take the lock asks the running program to come forward, to
// close (a scheduled start), or to open a file (the desktop's open request). Both lie in a folder
// only their user can enter, the same for every start of the user whatever its session, and either
// side talks only to a peer of the same user.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // corvane.socket in the private folder "Corvane" beside the user's settings store, which every
    // start of the user shares (a desktop session and cron alike).
    static QString DefaultName();

    explicit CSingleInstance(QString name = DefaultName(), QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Client side, before this start listens.
    // NotOurs: the name answers for another user.
    enum Found { NoneRunning, Activated, Closed, StillRunning, FileHandedOver, NotOurs };
    // Why the name cannot serve as this user's socket (a folder others may enter, a plain file or
    // another user's socket at the name, a lock file that cannot be used); empty when it can. Makes
    // the socket's folder when missing.
    QString PlaceProblem() const;
    // Asks a running program to come forward.
    Found Activate() const;
    // Asks a running program to close and waits, bounded, until it has gone.
    Found CloseRunning() const;
    // Hands a file to a running program to open.
    Found OpenInRunning(const QString& file) const;

    // The lock: taken by this start from now on until the object goes (the program keeps it to its
    // end), or held by another corvane of the user, or not to be had at all.
    enum Lock { Taken, HeldByAnother, Unusable };
    Lock TakeLock();
    // Takes the lock once a closing program has let it go; false when it has not, bounded.
    bool WaitForLock();
    bool HoldsLock() const { return m_lockFd >= 0; }

    // Server side: from now on later starts find this program. False when another corvane of the
    // user holds the lock (or the socket cannot be made).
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
    // Whether another program holds the lock now (this object does not).
    bool LockHeldElsewhere() const;

    // The socket file's full path, and the lock file's beside it.
    QString SocketPath() const;
    QString LockPath() const;

    QString m_name;
    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
};
