// What "lumetta --install" writes. Each file is replaced whole or not at all, and the paths go
// into the desktop entry quoted and escaped as its format requires.

#include "DesktopInstall.h"

#include "OwnerFolders.h"
#include "Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// The desktop runs the entry's command line: the file and the folders made for it are the user's
// alone, whatever the umask.
bool WriteFile(const QString& path, const QByteArray& content, QString& error) {
    if (!MakeFoldersForOwner(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(content) != content.size() || !file.commit()) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QByteArray Resource(const QString& name) {
    QFile file(QStringLiteral(":/lumetta/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A string value of a desktop entry: backslash and control characters escaped.
QString EscapeValue(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// One argument of an Exec key: quoted, with the characters reserved inside quotes escaped, and a
// percent sign doubled so that it is not taken for a field code.
QString QuoteExecArgument(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        if (c == u'%')
            out += u'%';
        out += c;
    }
    return out + u'"';
}

void RunIfPresent(const QString& program, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return;
    QProcess process;
    process.start(path, arguments);
    process.waitForFinished(30000);
}
} // namespace

bool InstallPageTemplate(const QString& programFolder, QString& error) {
    InitLumettaResources();
    const QByteArray page = Resource(QStringLiteral("HTML/Lumetta.htm"));
    // Inside corvane's program folder, whose folders and files are its user's alone whatever the umask.
    const QString folder = QDir(programFolder).filePath(QStringLiteral("HTML"));
    if (!QFileInfo::exists(folder) && !MakeFoldersForOwner(folder)) {
        error = QStringLiteral("Cannot create the folder of %1").arg(folder + QStringLiteral("/Lumetta.htm"));
        return false;
    }
    const QString file = folder + QStringLiteral("/Lumetta.htm");
    return WriteFile(file, page, error);
}

QString BuildDesktopEntry(const QString& programFolder, const QString& lumettaPath) {
    InitLumettaResources();
    QString entry = QString::fromUtf8(Resource(QStringLiteral("lumetta.desktop")));
    entry.replace(QStringLiteral("@EXEC@"), EscapeValue(QuoteExecArgument(lumettaPath)));
    entry.replace(QStringLiteral("@PATH@"), EscapeValue(programFolder));
    return entry;
}

bool InstallLumetta(const QString& programFolder, const QString& lumettaPath, QString& error) {
    if (!InstallPageTemplate(programFolder, error))
        return false;
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString mimeFolder = QDir(dataHome).filePath(QStringLiteral("mime"));
    const QString applications = QDir(dataHome).filePath(QStringLiteral("applications"));
    if (!WriteFile(QDir(mimeFolder).filePath(QStringLiteral("packages/lumetta-document.xml")),
                   Resource(QStringLiteral("lumetta-document.xml")), error) ||
        !WriteFile(QDir(dataHome).filePath(QStringLiteral("icons/hicolor/32x32/apps/lumetta.xpm")),
                   Resource(QStringLiteral("lumetta.xpm")), error) ||
        !WriteFile(QDir(applications).filePath(QStringLiteral("lumetta.desktop")),
                   BuildDesktopEntry(programFolder, lumettaPath).toUtf8(), error))
        return false;
    // The caches the file managers read; without the tools the entries still take effect on their next scan.
    RunIfPresent(QStringLiteral("update-mime-database"), {mimeFolder});
    RunIfPresent(QStringLiteral("update-desktop-database"), {applications});
    return true;
}
