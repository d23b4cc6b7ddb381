// The marker of a scheduled run in progress and the line for one that did not end.

#include "application/RunMarker.h"

#include "application/TaskLog.h"
#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString MarkerPath() {
    return QDir::current().filePath(QString::fromLatin1(RUN_MARKER_FILE));
}

// The name of the program a process runs; empty when it cannot be told.
QString ProcessProgram(qint64 pid) {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    QString name = QFileInfo(exe).fileName();
    if (name.endsWith(QStringLiteral(" (deleted)")))
        name.chop(10);
    return name;
}

} // namespace

bool ReadRunMarker(CRunMarker& marker) {
    QFile file(MarkerPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A marker is a few short lines; anything larger is not one.
    const QByteArray bytes = file.read(4096);
    marker = CRunMarker();
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QString key = line.section(QLatin1Char(' '), 0, 0);
        const QString value = line.section(QLatin1Char(' '), 1).trimmed();
        if (key == QLatin1String("pid"))
            marker.pid = value.toLongLong();
        else if (key == QLatin1String("start"))
            marker.start = QDateTime::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("kind"))
            marker.kind = value;
    }
    return marker.pid > 0 && marker.start.isValid() &&
           (marker.kind == QLatin1String(RunKindText(RunKind::Update)) ||
            marker.kind == QLatin1String(RunKindText(RunKind::Backup)) ||
            marker.kind == QLatin1String(RunKindText(RunKind::TimeSet)));
}

bool IsRunInProgress(const CRunMarker& marker) {
    // After a restart this very process may have the pid the killed run had.
    if (marker.pid <= 0 || marker.pid == qint64(::getpid()))
        return false;
    if (::kill(pid_t(marker.pid), 0) != 0 && errno != EPERM)
        return false;
    const QString program = ProcessProgram(marker.pid);
    // A process that cannot be looked at is taken to be the run: its marker is not called stale.
    return program.isEmpty() || program == QLatin1String("corvane");
}

QString UnfinishedRunLine(const CRunMarker& marker) {
    return QStringLiteral("\nThe %1 started %2 did not end (it was killed or the machine stopped).")
        .arg(marker.kind, TaskLogTime(marker.start));
}

bool MarkRunStarted(RunKind kind, const QDateTime& start) {
    CRunMarker previous;
    if (ReadRunMarker(previous) && !IsRunInProgress(previous))
        WriteTaskLogNow(UnfinishedRunLine(previous));
    const QByteArray text = QStringLiteral("pid %1\nstart %2\nkind %3\n")
                                .arg(qint64(::getpid()))
                                .arg(start.toString(Qt::ISODate), QLatin1String(RunKindText(kind)))
                                .toUtf8();
    // Written beside its place and renamed, so that a marker is whole or absent.
    const QString path = MarkerPath();
    const QString temporary = path + QStringLiteral(".new");
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0600) == 0 && WriteAllBytes(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return SyncFolder(QDir::currentPath());
}

void RemoveRunMarker() {
    CRunMarker marker;
    if (ReadRunMarker(marker) && marker.pid != qint64(::getpid()))
        return;
    if (QFile::remove(MarkerPath()))
        SyncFolder(QDir::currentPath());
}
