#include "application/TaskLog.h"

#include "application/AppFlags.h"
#include "application/InstallationBackup.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

QString LogPath() {
    return QDir::current().filePath(QString::fromLatin1(TASK_LOG_FILE));
}

const char* KindText() {
    if (g_bAutoBackup)
        return "auto-backup";
    if (g_bAutoTimeSet)
        return "auto-time set";
    return "auto-update";
}

QChar NetLetter(int net) {
    return QChar(char16_t(u'A' + net));
}

// The header when the log's first line is not it (compared without regard to case), so that a
// run's lines never come first; an empty or missing log gets it.
QString HeaderIfNeeded() {
    QFile file(LogPath());
    QString first;
    if (file.open(QIODevice::ReadOnly))
        first = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (first.compare(QLatin1String(TASK_LOG_HEADER), Qt::CaseInsensitive) == 0)
        return QString();
    return QString::fromLatin1(TASK_LOG_HEADER);
}

} // namespace

int FinalNetResult(int net) {
    if (net < 1 || net > 8)
        return -1;
    bool owed = false;
    for (int node : g_bImageOwed[net - 1])
        owed = owed || node;
    if (g_bNetRunFailed[net - 1] || owed)
        return 2;
    return g_nNetResult[net - 1];
}

QString TaskLogTime(const QDateTime& time) {
    return QLocale::c().toString(time, QStringLiteral("MMMM dd, yyyy HH:mm"));
}

bool AppendTaskLog(const QString& text, bool create) {
    QFile file(LogPath());
    if (!create && !file.exists())
        return false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QString lines = text;
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QByteArray bytes = lines.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

bool BeginTaskLog(const QString& installation) {
    return AppendTaskLog(HeaderIfNeeded() +
                             QStringLiteral("\n\n%1 Start %2 for %3")
                                 .arg(TaskLogTime(CClock::Now()), QLatin1String(KindText()), installation),
                         true);
}

bool EndTaskLog(const QString& installation) {
    QString text;
    if (g_bRunStopped)
        text += QStringLiteral("\n%1 Stopped from outside before the %2 ended")
                    .arg(TaskLogTime(CClock::Now()), QLatin1String(KindText()));
    if (g_bAutoBackup) {
        if (g_nBackupResult == 1)
            text += QStringLiteral("\nAuto-backup passed.");
        else if (g_nBackupResult == 0)
            text += QStringLiteral("\nAuto-backup failed.");
    } else {
        for (int net = 0; net < 8; ++net) {
            const int result = FinalNetResult(net + 1);
            if (result != 1 && result != 2)
                continue;
            const QString line = g_bAutoTimeSet ? (result == 1 ? QStringLiteral("\nNet %1 time set.")
                                                               : QStringLiteral("\nNet %1 set time failed."))
                                                : (result == 1 ? QStringLiteral("\nNet %1 passed.")
                                                               : QStringLiteral("\nNet %1 failed."));
            text += line.arg(NetLetter(net));
        }
    }
    text += QStringLiteral("\n%1 End %2 for %3")
                .arg(TaskLogTime(CClock::Now()), QLatin1String(KindText()), installation);
    return AppendTaskLog(text);
}

bool LogStartRefused() {
    return AppendTaskLog(HeaderIfNeeded() + QStringLiteral("\n\n%1 Could not start %2: corvane is in use")
                                                .arg(TaskLogTime(CClock::Now()), QLatin1String(KindText())),
                         true);
}

int ScheduledRunExitCode() {
    if (g_bRunStopped)
        return 1;
    if (g_bAutoBackup)
        return g_nBackupResult == 1 ? 0 : 1;
    for (int net = 1; net <= 8; ++net)
        if (FinalNetResult(net) == 2)
            return 1;
    return 0;
}
