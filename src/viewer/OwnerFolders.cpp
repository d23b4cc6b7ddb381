// Folders made 0700 explicitly rather than left to the umask.

#include "OwnerFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

bool MakeFoldersForOwner(const QString& path) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // At the root the parent is the folder itself, which ends the recursion.
    if (parent != clean && !MakeFoldersForOwner(parent))
        return false;
    const QByteArray name = QFile::encodeName(clean);
    if (::mkdir(name.constData(), 0700) == 0)
        return ::chmod(name.constData(), 0700) == 0;
    // Another process may have made the folder since the check above; that counts as success, and
    // its mode is left alone.
    return errno == EEXIST && QFileInfo(clean).isDir();
}
