// The marker of a scheduled run in progress and the line for one that did not end.

#include "application/RunMarker.h"

#include "application/TaskLog.h"
#include "platform/DurableFiles.h"
#include "platform/SmallFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A marker is a few short lines; anything larger is not one.
constexpr qint64 kMarkerLimit = 4096;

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

bool RunsAsThisUser(qint64 pid) {
    struct stat info = {};
    return ::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(pid)).constData(), &info) == 0 &&
           info.st_uid == ::geteuid();
}

// What lies at the marker's name and is no marker is kept for a look, out of the way, and named in
// the task log.
void SetAsideNonMarker(const QString& path) {
    const QString what = DescribeEntry(path);
    WriteTaskLogNow(QLatin1Char('\n') + NotAMarkerText(path, what, SetEntryAside(path)));
}

} // namespace

QString ProcessStartTicks(qint64 pid) {
    QByteArray stat;
    if (ReadSmallFile(QStringLiteral("/proc/%1/stat").arg(pid), 4096, stat) != SmallFile::Read)
        return QString();
    // The program's name, in parentheses, may hold blanks: the fields are counted after it. The
    // start is the 22nd field, the 20th after the name.
    const qsizetype name = stat.lastIndexOf(')');
    if (name < 0)
        return QString();
    const QList<QByteArray> fields = stat.mid(name + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

QString CurrentBootId() {
    QByteArray id;
    if (ReadSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id"), 128, id) != SmallFile::Read)
        return QString();
    return QString::fromLatin1(id).trimmed();
}

QString NotAMarkerText(const QString& path, const QString& what, const QString& aside) {
    if (aside.isEmpty())
        return QStringLiteral("%1 is not a marker corvane wrote (it is %2): it was not read, and could "
                              "not be moved aside.")
            .arg(path, what);
    return QStringLiteral(
               "%1 is not a marker corvane wrote (it is %2): it was not read, and was moved to %3.")
        .arg(path, what, aside);
}

namespace {

bool ParseRunMarker(const QByteArray& bytes, CRunMarker& marker) {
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
        else if (key == QLatin1String("started"))
            marker.started = value;
        else if (key == QLatin1String("boot"))
            marker.boot = value;
    }
    return marker.pid > 0 && marker.start.isValid() &&
           (marker.kind == QLatin1String(RunKindText(RunKind::Update)) ||
            marker.kind == QLatin1String(RunKindText(RunKind::Backup)) ||
            marker.kind == QLatin1String(RunKindText(RunKind::TimeSet)));
}

} // namespace

bool ReadRunMarker(CRunMarker& marker) {
    QByteArray bytes;
    return ReadSmallFile(MarkerPath(), kMarkerLimit, bytes) == SmallFile::Read &&
           ParseRunMarker(bytes, marker);
}

bool IsRunInProgress(const CRunMarker& marker) {
    // After a restart this very process may have the pid the killed run had.
    if (marker.pid <= 0 || marker.pid == qint64(::getpid()))
        return false;
    if (::kill(pid_t(marker.pid), 0) != 0 && errno != EPERM)
        return false;
    // After a power cut the pid is usually someone else's: another boot, or a process that started
    // at another moment, is not the run.
    const QString boot = CurrentBootId();
    if (!marker.boot.isEmpty() && !boot.isEmpty() && marker.boot != boot)
        return false;
    if (!marker.started.isEmpty() && marker.started != ProcessStartTicks(marker.pid))
        return false;
    // The run was this user's corvane: a process of another user, or one that cannot be looked at (a
    // kernel thread), is not it.
    return RunsAsThisUser(marker.pid) && ProcessProgram(marker.pid) == QLatin1String("corvane");
}

QString UnfinishedRunLine(const CRunMarker& marker) {
    return QStringLiteral("\nThe %1 started %2 did not end (it was killed or the machine stopped).")
        .arg(marker.kind, TaskLogTime(marker.start));
}

bool MarkRunStarted(RunKind kind, const QDateTime& start) {
    QByteArray found;
    const SmallFile read = ReadSmallFile(MarkerPath(), kMarkerLimit, found);
    if (read == SmallFile::NotAFile || read == SmallFile::TooLarge)
        SetAsideNonMarker(MarkerPath());
    CRunMarker previous;
    if (read == SmallFile::Read && ParseRunMarker(found, previous) && !IsRunInProgress(previous))
        WriteTaskLogNow(UnfinishedRunLine(previous));
    QString text = QStringLiteral("pid %1\nstart %2\nkind %3\n")
                       .arg(qint64(::getpid()))
                       .arg(start.toString(Qt::ISODate), QLatin1String(RunKindText(kind)));
    const QString started = ProcessStartTicks(qint64(::getpid()));
    if (!started.isEmpty())
        text += QStringLiteral("started %1\n").arg(started);
    const QString boot = CurrentBootId();
    if (!boot.isEmpty())
        text += QStringLiteral("boot %1\n").arg(boot);
    // Whole or absent, and never written through whatever lay at the temporary's name.
    return ReplaceSmallFile(MarkerPath(), text.toUtf8());
}

void RemoveRunMarker() {
    CRunMarker marker;
    if (ReadRunMarker(marker) && marker.pid != qint64(::getpid()))
        return;
    if (QFile::remove(MarkerPath()))
        SyncFolder(QDir::currentPath());
}
