// The desktop entry and MIME type of installation files, rewritten only when they change.

#include "application/ShellRegistration.h"

#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMimeType = QStringLiteral("application/x-corvane-installation");

QString DataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Quotes an argument of a desktop entry's Exec key.
QString ExecQuoted(const QString& argument) {
    QString quoted = argument;
    for (const char* special : {"\\", "\"", "`", "$"})
        quoted.replace(QLatin1String(special), QStringLiteral("\\") + QLatin1String(special));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A file of ours that nobody else can rewrite.
bool IsOwnersAlone(const QString& path) {
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// Writes the file when its content differs, or when others could change it; true when it holds the
// content afterwards. The desktop runs the entry's command line, so the entry and the folders made
// for it are the user's alone, whatever the umask.
bool WriteIfChanged(const QString& path, const QByteArray& content, bool* changed) {
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content && IsOwnersAlone(path))
        return true;
    if (!MakeOwnerFolders(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(content) != content.size() || !file.commit())
        return false;
    *changed = true;
    return true;
}

} // namespace

QString DesktopEntryPath() {
    return DataHome() + QStringLiteral("/applications/corvane.desktop");
}

QString MimePackagePath() {
    return DataHome() + QStringLiteral("/mime/packages/corvane-installation.xml");
}

bool RegisterShellFileTypes(const QString& program) {
    // The comment is the file type's name as the program has always registered it.
    const QByteArray mime =
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"application/x-corvane-installation\">\n"
                          "    <comment>ra Document</comment>\n"
                          "    <glob pattern=\"*.cvi\" case-sensitive=\"false\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n");
    const QByteArray entry = (QStringLiteral("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=Corvane\n"
                                             "Exec=%1 --open %f\n"
                                             "MimeType=%2;\n"
                                             "Terminal=false\n"
                                             "NoDisplay=false\n")
                                  .arg(ExecQuoted(program), kMimeType))
                                 .toUtf8();
    bool mimeChanged = false;
    bool entryChanged = false;
    const bool ok = WriteIfChanged(MimePackagePath(), mime, &mimeChanged) &&
                    WriteIfChanged(DesktopEntryPath(), entry, &entryChanged);
    // The desktop learns a new type from its database; without the tool the entry still works by name.
    if (mimeChanged) {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (!tool.isEmpty())
            QProcess::startDetached(tool, {DataHome() + QStringLiteral("/mime")});
    }
    return ok;
}
