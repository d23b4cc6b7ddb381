// Modes set explicitly rather than left to the umask: installations, settings and backups hold
// controller passwords and dialling settings.

#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Creates and checks folders, files and local sockets by owner and mode bits, always comparing
// with the effective user id. The private-folder and socket checks use lstat, so a link is judged
// as a link, while SharedFolderProblem uses stat and judges the folder a link leads to.
// MakePrivateFolder ends in IsPrivateFolder, so its answer rests on what lies there afterwards.
bool IsPrivateFolder(const QString& path) {
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool MakeOwnerFolders(const QString& path) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !MakeOwnerFolders(parent))
        return false;
    // The umask can only take bits from mkdir's mode, so chmod puts them back: under umask 0277
    // the new folder would stay 0500.
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) == 0)
        return ::chmod(QFile::encodeName(clean).constData(), 0700) == 0;
    // Another process may have made the folder since the check above; that counts as success.
    return errno == EEXIST && QFileInfo(clean).isDir();
}

QString SharedFolderProblem(const QString& path) {
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    const QString mode = QString::asprintf("%04o", unsigned(info.st_mode & 07777));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("Corvane cannot use the folder %1: it belongs to another user (uid %2).")
            .arg(path)
            .arg(info.st_uid);
    // 022 is the write bit of group and others: 0755 passes, 0775 is reported.
    if (info.st_mode & 022)
        return QStringLiteral("Corvane cannot use the folder %1: other users can write in it (mode %2).")
            .arg(path, mode);
    return QString();
}

bool MakePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
        ::chmod(name.constData(), 0700);
    return IsPrivateFolder(path);
}

bool RestrictFileToOwner(const QString& path) {
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

SocketPlace InspectSocketPlace(const QString& path) {
    struct stat info = {};
    // Only ENOENT proves the name free; with another error, such as EACCES, it counts as held.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? SocketPlace::Free : SocketPlace::HeldByOther;
    if (S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid())
        return SocketPlace::OurSocket;
    return SocketPlace::HeldByOther;
}

bool PeerIsThisUser(qintptr descriptor) {
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
}
