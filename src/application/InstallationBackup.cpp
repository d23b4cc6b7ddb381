// Backup, restore and migration. Everything is built beside its destination and renamed into
// place when complete, so a failure never leaves a damaged backup or installation.

#include "application/InstallationBackup.h"
#include "application/RunLedger.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/InstallationEntry.h"
#include "application/RunMarker.h"
#include "database/DatabaseException.h"
#include "database/DatabaseFile.h"
#include "platform/Clock.h"
#include "platform/DurableFiles.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/OwnerOnly.h"
#include "platform/PercentProgress.h"
#include "platform/SettingsStore.h"
#include "platform/SmallFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

const QStringList g_astrEarlierVersions = {
    QStringLiteral("Corvane v 1.1"),  QStringLiteral("Corvane v 1.2"),  QStringLiteral("Corvane v 1.3"),
    QStringLiteral("Corvane v 1.31"), QStringLiteral("Corvane v 1.41"), QStringLiteral("Corvane v 1.5"),
    QStringLiteral("Corvane v 1.51"), QStringLiteral("Corvane v 1.52"),
};

const QString g_strDemoInstallationName = QStringLiteral("Dudu Zavuzuridazev(DEMO)");

namespace {

const QString kBackups = QStringLiteral("Backups");
const QString kOptions = QStringLiteral("Options");
const QString kRegFile = QStringLiteral("RegistyBackup.reg");
const QString kNameKey = QStringLiteral("Installation Name");
const QString kToKey = QStringLiteral("To Folder");
const QString kFromKey = QStringLiteral("From Folder");
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString ListEntry(int n) {
    return QString::asprintf("Backup %d", n);
}

QString SectionName(int n) {
    return QString::asprintf("Installation %d", n);
}

QString TimeText(const QDateTime& time) {
    return QLocale::c().toString(time, QStringLiteral("MMMM dd, yyyy  hh:mm AP"));
}

QString FileTimeText(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("-");
    return QLocale::c().toString(info.lastModified(), QStringLiteral("dddd, MMMM dd, yyyy hh:mm:ss AP"));
}

// A name that stays one path component: no separator, not "." or "..".
bool IsPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString WithoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString LastComponent(const QString& path) {
    const QString clean = WithoutTrailingSlash(path);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ParentOf(const QString& path) {
    const QString clean = WithoutTrailingSlash(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : clean.left(slash);
}

// A sibling of path that our own work uses while path is being replaced.
QString WorkName(const QString& path, const QString& suffix) {
    return ParentOf(path) + QStringLiteral("/.") + LastComponent(path) + suffix;
}

bool RemoveWorkFolder(const QString& path) {
    // A link goes alone, never what it points to.
    if (QFileInfo(path).isSymLink())
        return QFile::remove(path);
    return !QFileInfo::exists(path) || QDir(path).removeRecursively();
}

bool PathExists(const QString& path) {
    return QFileInfo(path).isSymLink() || QFileInfo::exists(path);
}

// Makes the files under folder durable, and then the entries of the folder that holds it.
bool SyncFolders(const QString& folder, const QString& parent) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    const int dir = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    return ok;
}

// Puts the complete folder staged at target's place in one step, so that target always holds the
// old folder or the new one. Answers where the old folder now lies (empty when there was none), or
// false when nothing was changed.
bool SwapIntoPlace(const QString& staged, const QString& target, QString& old) {
    old.clear();
    const QString parent = ParentOf(target);
    if (!SyncFolders(staged, parent))
        return false;
    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(target);
    if (!PathExists(target)) {
        if (::rename(from.constData(), to.constData()) != 0)
            return false;
    } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        old = staged;
    } else {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        // A file system without the exchange: two renames. A kill between them leaves a lone
        // ".X.previous", which the next start or restore moves back.
        const QString previous = WorkName(target, QStringLiteral(".previous"));
        const QByteArray aside = QFile::encodeName(previous);
        if (!RemoveWorkFolder(previous) || ::rename(to.constData(), aside.constData()) != 0)
            return false;
        if (::rename(from.constData(), to.constData()) != 0) {
            ::rename(aside.constData(), to.constData());
            return false;
        }
        old = previous;
    }
    SyncFolders(target, parent);
    return true;
}

// Undoes SwapIntoPlace: the old folder (at old, or none when old is empty) takes target's place
// again and the new one goes back to staged. False when that could not be done; what holds the old
// folder then must stay.
bool SwapBack(const QString& staged, const QString& target, const QString& old) {
    const QByteArray to = QFile::encodeName(target);
    const QByteArray aside = QFile::encodeName(staged);
    bool ok = false;
    if (old.isEmpty()) {
        ok = ::rename(to.constData(), aside.constData()) == 0;
    } else if (old == staged) {
        ok = ::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0;
    } else if (::rename(to.constData(), aside.constData()) == 0) {
        const QByteArray from = QFile::encodeName(old);
        ok = ::rename(from.constData(), to.constData()) == 0;
        if (!ok)
            ::rename(aside.constData(), to.constData());
    }
    SyncFolders(ParentOf(target), ParentOf(target));
    return ok;
}

QString ResolvedPath(const QString& path);
bool IsBelow(const QString& path, const QString& folder);

// What a restore marks for one folder it restores into: the folder, and the identities (device and
// inode) of the installation that stood there when the restore began and of the copy the restore
// made beside it. Recovery knows its own work by them, wherever the folder is.
struct SMarkedFolder {
    QString folder;
    QString installed;
    QString staged;
};

QString FolderIdentity(const QString& path) {
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

// The marker a restore writes before it makes anything beside an installation folder: the folders
// it restores into, so that recovery after a kill touches those and nothing else.
QString RestoreMarkerPath() {
    const QString program =
        QDir::isAbsolutePath(theApp.m_strProgramFolder) ? theApp.m_strProgramFolder : QDir::currentPath();
    return WithoutTrailingSlash(program) + QStringLiteral("/RestoreInProgress.json");
}

// Ninety-nine full paths with their identities fit many times over.
constexpr qint64 kRestoreMarkerLimit = 1 << 20;

SmallFile ReadRestoreMarker(QList<SMarkedFolder>& marked) {
    marked.clear();
    QByteArray bytes;
    const SmallFile read = ReadSmallFile(RestoreMarkerPath(), kRestoreMarkerLimit, bytes);
    if (read != SmallFile::Read)
        return read;
    const QJsonObject marker = QJsonDocument::fromJson(bytes).object();
    const QJsonObject identities = marker.value(QStringLiteral("identities")).toObject();
    for (const QJsonValue& value : marker.value(QStringLiteral("folders")).toArray()) {
        const QString folder = value.toString();
        if (!QDir::isAbsolutePath(folder) || !IsPlainName(LastComponent(folder)))
            continue;
        const QJsonObject identity = identities.value(folder).toObject();
        marked.append({QDir::cleanPath(folder), identity.value(QStringLiteral("installed")).toString(),
                       identity.value(QStringLiteral("staged")).toString()});
    }
    return read;
}

bool WriteMarkedFolders(const QList<SMarkedFolder>& marked) {
    QJsonArray folders;
    QJsonObject identities;
    for (const SMarkedFolder& entry : marked) {
        folders.append(entry.folder);
        identities.insert(entry.folder, QJsonObject{{QStringLiteral("installed"), entry.installed},
                                                    {QStringLiteral("staged"), entry.staged}});
    }
    const QJsonObject marker{{QStringLiteral("folders"), folders},
                             {QStringLiteral("identities"), identities}};
    return ReplaceSmallFile(RestoreMarkerPath(), QJsonDocument(marker).toJson());
}

// The copy beside an installation is made empty first and its identity marked, so that recovery
// knows it for the restore's own wherever it lies.
bool MakeStagedFolder(const QString& stage) {
    const QByteArray name = QFile::encodeName(stage);
    if (::mkdir(name.constData(), 0700) != 0 || ::chmod(name.constData(), 0700) != 0)
        return false;
    QList<SMarkedFolder> marked;
    if (ReadRestoreMarker(marked) != SmallFile::Read)
        return false;
    for (SMarkedFolder& entry : marked)
        if (WorkName(entry.folder, QStringLiteral(".restoring")) == stage)
            entry.staged = FolderIdentity(stage);
    return WriteMarkedFolders(marked);
}

// What an interrupted restore can leave beside the installation folder X: ".X.restoring", a copy
// being made or the old folder swapped out (dropped: X stands whole or was never there), and
// ".X.previous", the old folder moved aside (moved back while X is missing, else dropped). Only for a
// folder that the restore's marker names, and outside the installations folder only what the marker
// knows by its identity: a folder that merely looks like work is someone's. Answers what it left
// alone.
QStringList RecoverFolder(const SMarkedFolder& entry, const QString& installations) {
    const QString& folder = entry.folder;
    const bool inside = !installations.isEmpty() && IsBelow(ResolvedPath(folder), installations);
    QStringList left;
    auto ours = [&](const QString& work) {
        if (inside)
            return true;
        const QString identity = FolderIdentity(work);
        const bool known = !identity.isEmpty() && (identity == entry.installed || identity == entry.staged);
        if (!known && PathExists(work))
            left << work;
        return known;
    };
    const QString previous = WorkName(folder, QStringLiteral(".previous"));
    const bool previousOurs = ours(previous);
    if (!PathExists(folder) && previousOurs && QFileInfo(previous).isDir() &&
        !QFileInfo(previous).isSymLink())
        QDir().rename(previous, folder);
    if (PathExists(folder) && previousOurs)
        RemoveWorkFolder(previous);
    const QString restoring = WorkName(folder, QStringLiteral(".restoring"));
    if (ours(restoring))
        RemoveWorkFolder(restoring);
    return left;
}

bool RemoveRestoreMarker() {
    const QString path = RestoreMarkerPath();
    if (!PathExists(path))
        return true;
    return QFile::remove(path) && SyncFolder(ParentOf(path));
}

// Two folders with the same files, byte for byte (links are not copied and not compared).
bool SameFolderContent(const QString& first, const QString& second) {
    auto list = [](const QString& root) {
        QStringList entries;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!it.fileInfo().isSymLink())
                entries << path.mid(root.size() + 1) +
                               (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
        }
        entries.sort();
        return entries;
    };
    const QStringList entries = list(first);
    if (entries != list(second))
        return false;
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/')))
            continue;
        QFile a(first + QLatin1Char('/') + entry), b(second + QLatin1Char('/') + entry);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
            return false;
        while (!a.atEnd())
            if (a.read(1 << 20) != b.read(1 << 20))
                return false;
    }
    return true;
}

// The path with the part that exists resolved (links followed), so that a link cannot make a path
// that reads as inside a folder lead elsewhere.
QString ResolvedPath(const QString& path) {
    QString head = WithoutTrailingSlash(QDir::cleanPath(path));
    QStringList rest;
    while (head != QLatin1String("/") && !head.isEmpty() && !QFileInfo::exists(head)) {
        rest.prepend(LastComponent(head));
        head = ParentOf(head);
    }
    QString resolved = QFileInfo(head).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = head;
    for (const QString& part : std::as_const(rest))
        resolved = WithoutTrailingSlash(resolved) + QLatin1Char('/') + part;
    return resolved;
}

bool IsInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool IsBelow(const QString& path, const QString& folder) {
    return !folder.isEmpty() && path != folder && IsInside(path, WithoutTrailingSlash(folder));
}

// A restore puts installations back where installations belong: a folder of a listed installation,
// or one below the installations folder or the program folder.
bool IsInstallationPlace(const QString& folder) {
    const QString target = ResolvedPath(folder);
    for (int n = 1; n <= CInstallationEntry::MAX_SLOTS; ++n) {
        const CInstallationEntry entry(n);
        if (!entry.GetPath().isEmpty() && ResolvedPath(entry.GetFolder()) == target)
            return true;
    }
    const QString installations = theApp.m_acbProgramSetting.m_strInstallationsFolder;
    return (QDir::isAbsolutePath(installations) && IsBelow(target, ResolvedPath(installations))) ||
           (QDir::isAbsolutePath(theApp.m_strProgramFolder) &&
            IsBelow(target, ResolvedPath(theApp.m_strProgramFolder)));
}

// A folder that holds an installation file at its top.
bool HoldsInstallation(const QString& folder) {
    return !QDir(folder).entryList({QStringLiteral("*.cvi")}, QDir::Files | QDir::Hidden).isEmpty();
}

QString CopyFailureText(const QString& source, const QString& name) {
    return QString::asprintf("%s%s.\n\nIf you currently have installation '%s' %s\n\n%s",
                             "Error copying files for the installation at ",
                             qUtf8Printable(source + QStringLiteral("/*.*")), qUtf8Printable(name),
                             "open, close it and try again.",
                             "Otherwise, the installation may either be corrupted, or missing files.");
}

// A database as its last commit left it; a database that cannot be read says why.
bool CopyDatabase(const QString& source, const QString& target) {
    try {
        CopyDatabaseFile(source, target);
        return true;
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return false;
    }
}

} // namespace

bool CopyFolderContent(const QString& source, const QString& target, bool databases) {
    const QString from = QFileInfo(source).absoluteFilePath();
    const QString to = QFileInfo(target).absoluteFilePath();
    if (!QFileInfo(from).isDir())
        return false;
    if (!QFileInfo(to).isDir() && (!QDir().mkpath(to) || !QFile::setPermissions(to, kOwnerFolder)))
        return false;

    // Listed first, without links and without the target itself: a backup folder inside the
    // installation it copies must not copy itself.
    QStringList entries;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink() || IsInside(path, to))
            continue;
        entries << path;
    }

    auto progress = OpenPercentProgress(QStringLiteral("Corvane"));
    progress->SetRange(0, int(entries.size()));
    progress->SetMessage(from);
    int done = 0;
    for (const QString& path : std::as_const(entries)) {
        if (IsInside(path, to))
            continue;
        const QString relative = path.mid(from.size() + 1);
        const QString destination = to + QLatin1Char('/') + relative;
        const QFileInfo info(path);
        // Installation files hold controller passwords: the copies are their owner's alone.
        if (info.isDir()) {
            if (!QDir().mkpath(destination) || !QFile::setPermissions(destination, kOwnerFolder))
                return false;
        } else if (!databases || !IsDatabaseSideFile(path)) {
            if (QFileInfo::exists(destination) && !QFile::remove(destination))
                return false;
            if (!QDir().mkpath(QFileInfo(destination).absolutePath()) ||
                !(databases && IsDatabaseFile(path) ? CopyDatabase(path, destination)
                                                    : QFile::copy(path, destination)) ||
                !QFile::setPermissions(destination, info.permissions() & kOwnerFolder))
                return false;
        }
        progress->SetPos(++done);
    }
    return true;
}

void CInstallationBackup::SetBackup(const QString& targetFolder, const QString& name) {
    m_strFolder =
        QString::asprintf("%s/%s", qUtf8Printable(WithoutTrailingSlash(targetFolder)), qUtf8Printable(name));
    m_strWorkingFolder = m_strFolder;
    m_strFile = m_strFolder + QLatin1Char('/') + name + QStringLiteral(".cvb");
}

bool CInstallationBackup::BackupCurrentInstallation(CCVDoc* doc) {
    const bool wasOpen = doc && doc->m_bInstallationOpen;
    if (wasOpen)
        doc->OpenCloseInstallation(false, 0);
    const bool result = DoBackup();
    if (wasOpen)
        doc->OpenCloseInstallation(true, 1);
    RunLedger().SetBackup(result ? BackupOutcome::Passed : BackupOutcome::Failed);
    return result;
}

bool CInstallationBackup::ConfirmOverwrite() const {
    // One listing per backup: an overwritten backup gives up its entry, but only once the new one
    // stands; until then the earlier backup is whole and stays listed.
    if (QFileInfo::exists(m_strFile)) {
        if (!g_bAutoBackup &&
            AfxMessageBox(
                QStringLiteral("The specified backup file already exists.\nDo you want to overwrite the "
                               "existing backup?"),
                MB_YESNO) != IDYES)
            return false;
    }
    return true;
}

bool CInstallationBackup::StartBuildFolder(const QString& name, const QString& target,
                                           const QString& building) const {
    // Built in a folder of its own beside the backup folder and renamed into place when complete.
    const bool exists = QFileInfo(m_strFolder).isDir();
    if (exists && !g_bAutoBackup &&
        AfxMessageBox(QStringLiteral("The target folder for the specified backup exists.\nProceeding may "
                                     "overwrite files and folders in the target folder.\nDo you want to "
                                     "proceed?"),
                      MB_YESNO) != IDYES)
        return false;
    if (!IsPlainName(name) || !QFileInfo(target).isDir() || !RemoveWorkFolder(building) ||
        !QDir().mkdir(building, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        AfxMessageBox(
            QString::asprintf("Error in creating directory [%s] for backup", qUtf8Printable(m_strFolder)));
        return false;
    }
    return true;
}

bool CInstallationBackup::CopyListedInstallations(const QString& building, CIniFile& description) {
    // Every listed installation; two of one name get their own folders.
    bool found = false;
    QSet<QString> usedNames;
    for (int n = 1; n <= CInstallationEntry::MAX_SLOTS; ++n) {
        CInstallationEntry entry(n);
        if (entry.GetPath().isEmpty() || !QFileInfo(entry.GetPath()).isFile())
            continue;
        entry.ReadName();
        found = true;
        // The name comes from the installation's file: a copy is named after it only as one plain
        // folder name, and every copy must land in the folder being built.
        QString plainName = entry.GetName();
        plainName.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (!IsPlainName(plainName))
            plainName = QStringLiteral("Installation %1").arg(n);
        QString copyName = plainName;
        for (int k = 2; usedNames.contains(copyName.toLower()); ++k)
            copyName = QStringLiteral("%1 (%2)").arg(plainName).arg(k);
        usedNames.insert(copyName.toLower());
        const QString copy = QDir::cleanPath(building + QLatin1Char('/') + copyName);
        if (!IsPlainName(copyName) || ParentOf(copy) != QDir::cleanPath(building) ||
            LastComponent(copy) != copyName) {
            AfxMessageBox(
                QString::asprintf("Error in creating directory [%s] for backup", qUtf8Printable(copy)));
            return false;
        }
        const QString from = WithoutTrailingSlash(entry.GetFolder());
        if (!CopyInstallationFolder(from, copy, false))
            return false;
        description.WriteString(SectionName(n), kNameKey, entry.GetName());
        description.WriteString(SectionName(n), kToKey, m_strFolder + QLatin1Char('/') + copyName);
        description.WriteString(SectionName(n), kFromKey, from);
    }
    if (!found) {
        AfxMessageBox(QStringLiteral("The \"Installations\" section of the registry may be empty."),
                      MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool CInstallationBackup::ExportSettingsKey(const QString& building) const {
    if (!CSettingsStore().ExportRegFile(building + QLatin1Char('/') + kRegFile)) {
        AfxMessageBox(QString::asprintf("Error writing to registry file: %s",
                                        qUtf8Printable(m_strFolder + QLatin1Char('/') + kRegFile)));
        return false;
    }
    return true;
}

bool CInstallationBackup::MoveIntoPlace(const QString& building) const {
    // An earlier folder of this name goes to the trash only once the new one stands.
    QString previous;
    if (!SwapIntoPlace(building, m_strFolder, previous)) {
        AfxMessageBox(
            QString::asprintf("Error in creating directory [%s] for backup", qUtf8Printable(m_strFolder)));
        return false;
    }
    if (!previous.isEmpty() && !QFile::moveToTrash(previous))
        RemoveWorkFolder(previous);
    return true;
}

void CInstallationBackup::ListNewBackup() {
    ReleaseListEntry();
    AddToBackupList();
}

bool CInstallationBackup::DoBackup() {
    RunLedger().SetBackup(BackupOutcome::Failed);
    const QString name = LastComponent(m_strFolder);
    const QString target = ParentOf(m_strFolder);
    if (!ConfirmOverwrite())
        return false;
    const QDateTime start = QDateTime::currentDateTime();
    const QString building = WorkName(m_strFolder, QStringLiteral(".partial"));
    if (!StartBuildFolder(name, target, building))
        return false;
    const QString cvb = building + QLatin1Char('/') + QFileInfo(m_strFile).fileName();
    CIniFile description(cvb);
    description.WriteString(kOptions, QStringLiteral("Start Time"), TimeText(start));
    description.WriteString(kOptions, QStringLiteral("Target Folder"), m_strFolder);

    auto fail = [&] {
        RemoveWorkFolder(building);
        return false;
    };
    if (!CopyListedInstallations(building, description))
        return fail();
    if (!ExportSettingsKey(building))
        return fail();
    if (!description.WriteString(kOptions, QStringLiteral("Stop Time"),
                                 TimeText(QDateTime::currentDateTime())))
        return fail();
    if (!MoveIntoPlace(building))
        return fail();
    ListNewBackup();
    RunLedger().SetBackup(BackupOutcome::Passed);
    return true;
}

bool CInstallationBackup::CopyInstallationFolder(const QString& source, const QString& destination,
                                                 bool migration) {
    QString to = destination;
    if (migration) {
        const QString name = LastComponent(destination);
        if (name == g_strDemoInstallationName)
            return true;
        to = QString::asprintf("%s/%s/%s", qUtf8Printable(theApp.m_strProgramFolder), "Installations",
                               qUtf8Printable(name));
    }
    // A database left with a journal by a killed program is put right before it is copied: the
    // backup holds every database whole and no journal.
    if (CopyFolderContent(source, to, true))
        return true;
    AfxMessageBox(CopyFailureText(source, LastComponent(to)));
    return false;
}

bool CInstallationBackup::RestoreCurrentInstallation(CCVDoc* doc, bool migration) {
    const bool wasOpen = doc && doc->m_bInstallationOpen;
    if (wasOpen)
        doc->OpenCloseInstallation(false, 0);
    const bool result = Restore(migration);
    if (wasOpen)
        doc->OpenCloseInstallation(true, 1);
    return result;
}

bool CInstallationBackup::ReadRestoreItems(bool migration, QList<SRestoreItem>& items) {
    const QString own = QFileInfo(m_strWorkingFolder).canonicalFilePath();
    const CIniFile description(m_strFile);
    QString recorded = description.GetString(kOptions, QStringLiteral("Target Folder"));
    while (recorded.endsWith(QLatin1Char('/')) || recorded.endsWith(QLatin1Char('\\')))
        recorded.chop(1);
    for (int n = 1; n <= CInstallationEntry::MAX_SLOTS; ++n) {
        QString from = description.GetString(SectionName(n), kFromKey);
        QString to = description.GetString(SectionName(n), kToKey);
        if (from.isEmpty() || to.isEmpty())
            continue;
        // The copy must lie in the backup's own folder, and the installation it goes back to must be
        // named by a full path: a description file must not reach anywhere else. A copy named below
        // the backup's recorded folder is looked for in the folder the description lies in now, so a
        // backup that was moved (or made on the old platform with drive paths) still restores.
        const qsizetype cut = std::max(to.lastIndexOf(QLatin1Char('/')), to.lastIndexOf(QLatin1Char('\\')));
        const QString name = to.mid(cut + 1);
        if (migration && name == g_strDemoInstallationName)
            continue;
        const bool relocated = cut > 0 && !recorded.isEmpty() && to.left(cut) == recorded;
        const QString copy =
            QFileInfo(relocated ? m_strWorkingFolder + QLatin1Char('/') + name : to).canonicalFilePath();
        const QString home = WithoutTrailingSlash(QDir::cleanPath(from));
        if (copy.isEmpty() && IsPlainName(name)) {
            AfxMessageBox(CopyFailureText(to, name));
            return false;
        }
        if (own.isEmpty() || copy == own || !IsInside(copy, own) || !IsPlainName(name) ||
            (!migration && (!QDir::isAbsolutePath(from) || home == QLatin1String("/")))) {
            AfxMessageBox(
                QString::asprintf("The backup description %s names a folder outside the backup:\n\n%s",
                                  qUtf8Printable(m_strFile),
                                  qUtf8Printable(!copy.isEmpty() && IsInside(copy, own) ? from : to)));
            return false;
        }
        // A restore replaces only an installation with an installation, never any other folder.
        if (!migration &&
            (!HoldsInstallation(copy) || (QFileInfo::exists(home) && !HoldsInstallation(home)))) {
            AfxMessageBox(QString::asprintf(
                "The backup description %s names a folder that holds no installation:\n\n%s",
                qUtf8Printable(m_strFile), qUtf8Printable(HoldsInstallation(copy) ? home : copy)));
            return false;
        }
        // A backup may come from anyone: a folder elsewhere is written only when the operator says so,
        // and the question names the folder that would be written, with its links followed.
        if (!migration && !IsInstallationPlace(home) &&
            AfxMessageBox(QString::asprintf("The backup restores an installation to a folder outside the "
                                            "installations:\n\n%s\n\nDo you want to restore it there?",
                                            qUtf8Printable(ResolvedPath(home))),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return false;
        if (migration) {
            const QString destination = QString::asprintf(
                "%s/%s/%s", qUtf8Printable(theApp.m_strProgramFolder), "Installations", qUtf8Printable(name));
            if (QFileInfo::exists(destination) &&
                AfxMessageBox(QString::asprintf("An installation named %s already exists in:\n\n%s\n\nDo you "
                                                "want to overwrite it?",
                                                qUtf8Printable(name), qUtf8Printable(destination)),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
                continue;
            items.append({copy, destination});
        } else {
            items.append({copy, ResolvedPath(home)});
        }
    }
    return true;
}

bool CInstallationBackup::DropDuplicateTargets(QList<SRestoreItem>& items) const {
    // The program's own backup of two installation files in one folder holds that folder twice, as
    // two equal copies: it is restored once. Two different copies for one folder cannot both be
    // restored, and the backup is refused before anything changes.
    QList<SRestoreItem> kept;
    for (const SRestoreItem& item : std::as_const(items)) {
        const QString target = ResolvedPath(item.to);
        const auto same = std::find_if(kept.cbegin(), kept.cend(),
                                       [&](const SRestoreItem& k) { return ResolvedPath(k.to) == target; });
        if (same == kept.cend()) {
            kept.append(item);
            continue;
        }
        if (!SameFolderContent(same->from, item.from)) {
            AfxMessageBox(QString::asprintf("The backup description %s names the folder %s twice, with "
                                            "different copies.\n\nNothing was restored.",
                                            qUtf8Printable(m_strFile), qUtf8Printable(target)),
                          MB_ICONEXCLAMATION);
            return false;
        }
    }
    items = kept;
    return true;
}

bool CInstallationBackup::RefuseNestedTargets(const QList<SRestoreItem>& items) const {
    QStringList resolved;
    for (const SRestoreItem& item : items)
        resolved << ResolvedPath(item.to);
    for (const QString& folder : std::as_const(resolved)) {
        for (const QString& target : std::as_const(resolved)) {
            if (!IsBelow(target, folder))
                continue;
            AfxMessageBox(QString::asprintf("The backup description %s names the folder %s inside the folder "
                                            "%s.\n\nNothing was restored.",
                                            qUtf8Printable(m_strFile), qUtf8Printable(target),
                                            qUtf8Printable(folder)),
                          MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}

bool CInstallationBackup::Restore(bool migration) {
    RecoverInterruptedRestores();
    m_strWorkingFolder = QFileInfo(m_strFile).absolutePath();
    QList<SRestoreItem> items;
    if (!ReadRestoreItems(migration, items))
        return false;
    const QString regFile = m_strWorkingFolder + QLatin1Char('/') + kRegFile;
    if (!migration && !QFileInfo(regFile).isFile()) {
        AfxMessageBox(QString::asprintf("Error writing to registry file: %s", qUtf8Printable(regFile)));
        return false;
    }

    if (!DropDuplicateTargets(items) || !RefuseNestedTargets(items))
        return false;
    // Every name the restore works under must be free: what lies there is not ours to remove.
    QStringList targets;
    for (const SRestoreItem& item : std::as_const(items)) {
        for (const char* suffix : {".restoring", ".previous"}) {
            const QString work = WorkName(item.to, QString::fromLatin1(suffix));
            if (PathExists(work)) {
                AfxMessageBox(QString::asprintf("The folder %s is in the way of the restore.\n\nNothing "
                                                "was restored.",
                                                qUtf8Printable(work)),
                              MB_ICONEXCLAMATION);
                return false;
            }
        }
        targets << item.to;
    }
    // Marked before the first folder is made, so that a kill anywhere below is put right by the next
    // start, and only there.
    if (!WriteRestoreMarker(targets)) {
        AfxMessageBox(QString::asprintf("Error writing to file: %s", qUtf8Printable(RestoreMarkerPath())));
        return false;
    }
    auto finished = [](bool result) {
        RemoveRestoreMarker();
        return result;
    };

    // Every copy is made beside its installation first; the installations change only once all are
    // complete.
    QStringList staged;
    auto dropStaged = [&] {
        for (const QString& folder : std::as_const(staged))
            RemoveWorkFolder(folder);
    };
    for (const SRestoreItem& item : std::as_const(items)) {
        const QString stage = WorkName(item.to, QStringLiteral(".restoring"));
        if (!MakeOwnerFolders(ParentOf(item.to)) || PathExists(stage)) {
            dropStaged();
            return finished(false);
        }
        staged << stage;
        if (!MakeStagedFolder(stage)) {
            dropStaged();
            return finished(false);
        }
        if (!CopyFolderContent(item.from, stage)) {
            dropStaged();
            AfxMessageBox(CopyFailureText(item.from, LastComponent(item.to)));
            return finished(false);
        }
    }

    // The swap: each installation is at its path all the time, the old one until the new one
    // takes its place. A swap that fails puts the ones already made back, so a failed restore has
    // changed no installation.
    QStringList previous;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& to = items[i].to;
        QString old;
        if (!SwapIntoPlace(staged[i], to, old)) {
            QStringList keep;
            for (qsizetype j = i - 1; j >= 0; --j)
                if (!SwapBack(staged[j], items[j].to, previous[j]))
                    keep << staged[j] << previous[j];
            for (const QString& folder : std::as_const(staged))
                if (!keep.contains(folder))
                    RemoveWorkFolder(folder);
            AfxMessageBox(
                QString::asprintf("Error copying files for the installation at %s.", qUtf8Printable(to)));
            return finished(false);
        }
        previous << old;
    }
    for (const QString& old : std::as_const(previous))
        if (!old.isEmpty())
            RemoveWorkFolder(old);
    finished(true);

    if (migration)
        return true;
    // The saved settings are merged now, and only under the program's own key.
    CSettingsStore store;
    if (!store.ImportRegFile(regFile) || !store.Sync()) {
        AfxMessageBox(QString::asprintf("Error writing to registry file: %s", qUtf8Printable(regFile)));
        return false;
    }
    return true;
}

bool WriteRestoreMarker(const QStringList& folders) {
    // The installations that stand there now: what a kill leaves of them is known by these.
    QList<SMarkedFolder> marked;
    for (const QString& folder : folders)
        marked.append({folder, FolderIdentity(folder), QString()});
    return WriteMarkedFolders(marked);
}

void RecoverInterruptedRestores() {
    QList<SMarkedFolder> marked;
    const SmallFile read = ReadRestoreMarker(marked);
    // A link, a FIFO, a device or a file no restore writes is not read, and kept aside for a look.
    if (read == SmallFile::NotAFile || read == SmallFile::TooLarge) {
        const QString path = RestoreMarkerPath();
        const QString what = DescribeEntry(path);
        AfxMessageBox(NotAMarkerText(path, what, SetEntryAside(path)), MB_ICONEXCLAMATION);
        return;
    }
    // Only the folders a restore marked: an installation that happens to be called ".X.restoring"
    // or ".X.previous" is no restore's work.
    const QString installations =
        QFileInfo(ParentOf(RestoreMarkerPath()) + QStringLiteral("/Installations")).canonicalFilePath();
    QStringList left;
    for (const SMarkedFolder& entry : std::as_const(marked))
        left << RecoverFolder(entry, installations);
    if (!left.isEmpty())
        AfxMessageBox(QStringLiteral("The marker of an interrupted restore names folders outside the "
                                     "installations folder. These folders beside them were not made by the "
                                     "restore and were left as they are:\n\n%1")
                          .arg(left.join(QLatin1Char('\n'))),
                      MB_ICONEXCLAMATION);
    RemoveRestoreMarker();
}

bool CInstallationBackup::LoadFromBackupList(int n) {
    m_strFile = CSettingsStore().GetString(kBackups, ListEntry(n));
    if (m_strFile.isEmpty() || !QFileInfo(m_strFile).isFile())
        return false;
    m_nListIndex = n;
    m_strWorkingFolder = QFileInfo(m_strFile).absolutePath();
    m_strFolder = m_strWorkingFolder;
    return true;
}

void CInstallationBackup::AddToBackupList() {
    CSettingsStore store;
    if (m_nListIndex < 1 || m_nListIndex > MAX_BACKUPS) {
        for (int n = 1; n <= MAX_BACKUPS; ++n) {
            const QString stored = store.GetString(kBackups, ListEntry(n));
            if (stored.isEmpty() || !QFileInfo(stored).isFile()) {
                m_nListIndex = n;
                break;
            }
        }
        if (m_nListIndex < 1)
            return;
    }
    store.WriteString(kBackups, ListEntry(m_nListIndex), m_strFile);
    store.Sync();
}

void CInstallationBackup::ReleaseListEntry() {
    CSettingsStore store;
    for (int n = 1; n <= MAX_BACKUPS; ++n)
        if (store.GetString(kBackups, ListEntry(n)) == m_strFile)
            store.WriteString(kBackups, ListEntry(n), QString());
    store.Sync();
    m_nListIndex = -1;
}

bool CInstallationBackup::DeleteBackup() {
    const QFileInfo file(m_strFile);
    const QString folder = file.absolutePath();
    // Only a folder that is this backup's own (named after it) goes, never the folder a stray
    // description file happens to lie in.
    if (file.isFile() && LastComponent(folder) == GetName()) {
        if (!QFile::moveToTrash(folder))
            AfxMessageBox(QStringLiteral("Error deleting backup files."));
    } else {
        AfxMessageBox(QStringLiteral("Error deleting backup folder."));
    }
    if (m_nListIndex >= 1 && m_nListIndex <= MAX_BACKUPS) {
        CSettingsStore store;
        store.WriteString(kBackups, ListEntry(m_nListIndex), QString());
        store.Sync();
    } else {
        ReleaseListEntry();
    }
    return true;
}

QString CInstallationBackup::GetName() const {
    return QFileInfo(m_strFile).completeBaseName();
}

QString CInstallationBackup::GetLocation() const {
    const QFileInfo info(m_strFile);
    return info.isFile() ? info.absolutePath() + QLatin1Char('/') : QString();
}

QString CInstallationBackup::GetDate() const {
    return FileTimeText(m_strFile);
}

QDateTime BackupNameDate(const QString& name) {
    if (name.size() < 8)
        return {};
    const QString date = name.right(8);
    bool okMonth = false, okDay = false, okYear = false;
    const int month = date.left(2).toInt(&okMonth);
    const int day = date.mid(3, 2).toInt(&okDay);
    const int year = 2000 + date.right(2).toInt(&okYear);
    if (!okMonth || !okDay || !okYear)
        return {};
    const QDate day0(year, month, day);
    if (!day0.isValid())
        return {};
    return QDateTime(day0, QTime(1, 1, 1));
}

QString BackupReminderText(const QDateTime& now) {
    QDateTime newest(QDate(2002, 1, 1), QTime(1, 1, 1));
    bool found = false;
    for (int n = 1; n <= CInstallationBackup::MAX_BACKUPS; ++n) {
        CInstallationBackup backup;
        if (!backup.LoadFromBackupList(n))
            continue;
        found = true;
        const QDateTime date = BackupNameDate(backup.GetName());
        if (date.isValid() && date > newest)
            newest = date;
    }
    if (newest.msecsTo(now) <= qint64(7) * 24 * 3600 * 1000)
        return QString();
    if (!found)
        return QStringLiteral("REMINDER: Your installation has not been backed up in over a week.");
    return QString::asprintf("REMINDER: Your installation has not been backed up since %s.",
                             qUtf8Printable(QLocale::c().toString(newest, QStringLiteral("MMMM dd, yyyy"))));
}

void CheckBackupReminder() {
    const QString text = BackupReminderText(CClock::Now());
    if (!text.isEmpty())
        AfxMessageBox(text);
}

QString EarlierVersionBackupsFolder(const QString& programFolder, const QString& version) {
    QString parent = ParentOf(programFolder);
    if (!parent.endsWith(QLatin1Char('/')))
        parent += QLatin1Char('/');
    return QString::asprintf("%s%s/%s", qUtf8Printable(parent), qUtf8Printable(version), "Backups");
}
