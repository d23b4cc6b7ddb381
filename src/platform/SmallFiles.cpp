// Small files read and written with the file's kind checked first: lstat, no link followed, no
// open that could block, no read without a bound, no temporary written through a link.

#include "platform/SmallFiles.h"

#include "platform/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SmallFile ReadSmallFile(const QString& path, qint64 limit, QByteArray& bytes) {
    bytes.clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat before = {};
    if (::lstat(name.constData(), &before) != 0)
        return errno == ENOENT ? SmallFile::Missing : SmallFile::Failed;
    if (!S_ISREG(before.st_mode))
        return SmallFile::NotAFile;
    if (before.st_size > limit)
        return SmallFile::TooLarge;
    // Non-blocking and without following: what lies there may change between the look and the open.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? SmallFile::NotAFile : SmallFile::Failed;
    struct stat opened = {};
    SmallFile result = SmallFile::Read;
    if (::fstat(fd, &opened) != 0)
        result = SmallFile::Failed;
    else if (!S_ISREG(opened.st_mode))
        result = SmallFile::NotAFile;
    // One byte beyond the bound tells a file that grew since the look (and files of /proc, whose
    // size reads as 0).
    QByteArray buffer(qsizetype(limit) + 1, '\0');
    qsizetype got = 0;
    while (result == SmallFile::Read && got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, size_t(buffer.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            result = SmallFile::Failed;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (result == SmallFile::Read && got > limit)
        result = SmallFile::TooLarge;
    if (result == SmallFile::Read)
        bytes = buffer.left(got);
    return result;
}

QString DescribeEntry(const QString& path) {
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a link to %1").arg(QFile::symLinkTarget(path));
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    return QStringLiteral("a file of %1 bytes").arg(qint64(info.st_size));
}

int CreateFreshFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return -1;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        ::unlink(name.constData());
        return -1;
    }
    return fd;
}

bool ReplaceSmallFile(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".new");
    const int fd = CreateFreshFile(temporary);
    if (fd < 0)
        return false;
    const bool written = WriteAllBytes(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    const QByteArray from = QFile::encodeName(temporary);
    if (!written || ::rename(from.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(from.constData());
        return false;
    }
    return SyncFolder(QFileInfo(path).absolutePath());
}

QString SetEntryAside(const QString& path) {
    const QString aside = path + QStringLiteral(".set-aside");
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(aside);
    // A folder left by an earlier set-aside cannot be replaced by a rename: it goes only when empty.
    ::rmdir(to.constData());
    if (::rename(from.constData(), to.constData()) != 0)
        return QString();
    SyncFolder(QFileInfo(path).absolutePath());
    return aside;
}
