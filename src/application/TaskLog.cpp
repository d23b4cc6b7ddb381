// Writing the task log: a run's lines are kept and appended as one locked block at its end, so
// that another corvane's lines never land inside it.

#include "application/TaskLog.h"

#include "application/AppFlags.h"
#include "application/RunLedger.h"
#include "platform/Clock.h"
#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The open run's block, written whole at its end.
struct TaskLogRun {
    bool open = false;
    QDateTime start;
    QString installation;
    QString lines;
    bool headed = false; // the header went in when the run began
};
TaskLogRun g_run;
// The log's path and the system's reason when a write of it failed; cron mails it from standard error.
QString g_failure;

QString LogPath() {
    return QDir::current().filePath(QString::fromLatin1(TASK_LOG_FILE));
}

const char* KindText() {
    return RunKindText(CurrentRunKind());
}

// Appends to the log under an exclusive lock, so that two corvanes never mix their bytes, with the
// header first when the log's first line is not it (compared without regard to case): a run's lines
// never come first, and an empty or missing log gets it.
bool WriteToLog(const QString& text, bool create, bool header) {
    const QByteArray path = QFile::encodeName(LogPath());
    const auto fail = [](int error) {
        g_failure = QStringLiteral("%1: %2").arg(LogPath(), QString::fromLocal8Bit(std::strerror(error)));
        return false;
    };
    const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return fail(errno);
    ::flock(fd, LOCK_EX);
    QString lines = text;
    if (header) {
        QByteArray first(qsizetype(std::strlen(TASK_LOG_HEADER)) + 2, '\0');
        const ssize_t got = ::pread(fd, first.data(), size_t(first.size()), 0);
        first.truncate(got > 0 ? qsizetype(got) : 0);
        if (const qsizetype end = first.indexOf('\n'); end >= 0)
            first.truncate(end);
        if (first.endsWith('\r'))
            first.chop(1);
        if (QString::fromUtf8(first).compare(QLatin1String(TASK_LOG_HEADER), Qt::CaseInsensitive) != 0)
            lines.prepend(QString::fromLatin1(TASK_LOG_HEADER));
    }
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    errno = 0;
    const bool written = WriteAllBytes(fd, lines.toUtf8());
    const int error = errno ? errno : EIO;
    // Some file systems report a failed write only when the file is closed.
    const bool closed = ::close(fd) == 0;
    if (!written)
        return fail(error);
    if (!closed)
        return fail(errno);
    return true;
}

} // namespace

QString TaskLogTime(const QDateTime& time) {
    return QLocale::c().toString(time, QStringLiteral("MMMM dd, yyyy HH:mm"));
}

bool AppendTaskLog(const QString& text, bool create) {
    if (g_run.open) {
        g_run.lines += text;
        return true;
    }
    return WriteToLog(text, create, false);
}

void StartTaskLogRun() {
    g_run = TaskLogRun{true, CClock::Now(), QString(), QString(), false};
}

void DiscardTaskLogRun() {
    g_run = TaskLogRun{};
    g_failure.clear();
}

QString TaskLogFailure() {
    return g_failure;
}

bool BeginTaskLog(const QString& installation) {
    if (!g_run.open)
        StartTaskLogRun();
    g_run.installation = installation;
    // Nothing of the run yet: the log is made and headed now, so a log that cannot be written stops
    // the run before it starts.
    g_run.headed = WriteToLog(QString(), true, true);
    return g_run.headed;
}

bool EndTaskLog(const QString& installation) {
    QString text = QStringLiteral("\n\n%1 Start %2 for %3")
                       .arg(TaskLogTime(g_run.open ? g_run.start : CClock::Now()), QLatin1String(KindText()),
                            g_run.open ? g_run.installation : installation);
    text += g_run.lines;
    const bool headed = g_run.open && g_run.headed;
    g_run = TaskLogRun{};
    text += RunLedger().ResultLines(CurrentRunKind(), CClock::Now());
    text += QStringLiteral("\n%1 End %2 for %3")
                .arg(TaskLogTime(CClock::Now()), QLatin1String(KindText()), installation);
    return WriteToLog(text, false, !headed);
}

bool WriteTaskLogNow(const QString& text) {
    return WriteToLog(text, true, true);
}

bool LogStartRefused() {
    return WriteToLog(QStringLiteral("\n\n%1 Could not start %2: corvane is in use")
                          .arg(TaskLogTime(CClock::Now()), QLatin1String(KindText())),
                      true, true);
}

int ScheduledRunExitCode() {
    return RunLedger().ExitCode(CurrentRunKind());
}
