// Reading, naming, renaming and registering the installations of the list, and copying an
// installation's folder.

#include "application/InstallationEntry.h"

#include "application/CVDoc.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <filesystem>

namespace {
// Keeps a numbered list of installation files in the program settings, with each installation's
// display name inside its own file, and copies installation folders. An entry's name stays empty
// until ReadName or one of the naming methods sets it. Naming goes through WriteName, which puts
// the name into the file and then registers the path; a file rename registers the new path too.
// The folder copy and the name rules use no entry and share no state with the list.
const QString kInstallations = QStringLiteral("Installations");
const QString kSection = QStringLiteral("Installation Settings");
const QString kNameKey = QStringLiteral("Installation Name");
constexpr int kNameLength = 49;

// Slot 7 gives "Installation 7". Reading, registering and unregistering all build the key here, so
// a changed format would lose the paths already stored.
QString SlotName(int slot) {
    return QString::asprintf("Installation %d", slot);
}

// Hands the standard library the same encoded bytes that Qt uses for file names, so names outside
// ASCII reach the same file.
std::filesystem::path FsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}
} // namespace

CInstallationEntry::CInstallationEntry(int slot)
    : m_nIndex(slot), m_strPath(CSettingsStore().GetString(kInstallations, SlotName(slot))) {}

bool CInstallationEntry::ReadName() {
    if (!m_strPath.isEmpty() && QFileInfo(m_strPath).isFile()) {
        m_strName = CIniFile(m_strPath).GetString(kSection, kNameKey).left(kNameLength);
        return true;
    }
    // An empty slot has no path to show instead, so the name stays as it was and only the result
    // tells.
    if (!m_strPath.isEmpty())
        m_strName = m_strPath;
    return false;
}

QString CInstallationEntry::GetFolder() const {
    // "/a/Site/Main.cvi" gives "/a/Site/". The slash is kept because RenameFile appends the new
    // file name directly.
    const qsizetype slash = m_strPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : m_strPath.left(slash + 1);
}

bool CInstallationEntry::SetNameFromFile() {
    if (m_strPath.isEmpty() || !QFileInfo(m_strPath).isFile())
        return false;
    // Only the last extension is dropped: "North.Gate.cvi" becomes "North.Gate".
    m_strName = QFileInfo(m_strPath).completeBaseName();
    WriteName();
    return true;
}

bool CInstallationEntry::IsCurrent() const {
    const CCVDoc* doc = GetOpenDoc();
    return doc && doc->GetPathName() == m_strPath;
}

QString CInstallationEntry::GetLastModified() const {
    const QFileInfo info(m_strPath);
    if (!info.isFile())
        return QStringLiteral("-");
    // The C locale keeps the day and month names English whatever the system language is.
    return QLocale::c().toString(info.lastModified(), QStringLiteral("dddd, MMMM dd, yyyy hh:mm:ss AP"));
}

void CInstallationEntry::Rename(const QString& name) {
    m_strName = name;
    WriteName();
}

bool CInstallationEntry::WriteName() {
    CIniFile ini(m_strPath);
    if (!ini.WriteString(kSection, kNameKey, m_strName)) {
        const QFileInfo info(m_strPath);
        if (info.exists() && !info.isWritable())
            AfxMessageBox(QString::asprintf(
                "%s%s.\n\n%s", "Error writing installation name to file: ", qUtf8Printable(m_strPath),
                "Make sure it is not a read-only file."));
        else
            AfxMessageBox(
                QString::asprintf("Error writing installation name to file: %s", qUtf8Printable(m_strPath)));
    }
    Register();
    return true;
}

void CInstallationEntry::Register() {
    CSettingsStore store;
    for (int slot = 1; slot <= MAX_SLOTS; ++slot) {
        const QString stored = store.GetString(kInstallations, SlotName(slot));
        // With slots 1 and 3 naming existing files and slot 2 a deleted one, the entry takes slot
        // 2. Dead entries are thus reused without a separate cleanup.
        if (stored.isEmpty() || !QFileInfo(stored).isFile()) {
            store.WriteString(kInstallations, SlotName(slot), m_strPath);
            store.Sync();
            m_nIndex = slot;
            return;
        }
    }
    AfxMessageBox(QString::asprintf(
        "You have exceeded the maximum allowable installations to be saved - which is %d.", MAX_SLOTS));
}

bool CInstallationEntry::RenameFile(const QString& newName) {
    const QString newPath = GetFolder() + newName + QStringLiteral(".cvi");
    // QFile::rename does not overwrite, so a new name already taken in the folder ends here with
    // the message and the entry unchanged.
    if (!QFile::rename(m_strPath, newPath)) {
        AfxMessageBox(QString::asprintf("Error renaming file %s.",
                                        qUtf8Printable(QFileInfo(m_strPath).absoluteFilePath())));
        return false;
    }
    // Must precede Register, which stores this path. The old path names no file any more, so its
    // slot counts as free, though an earlier free slot is taken first.
    m_strPath = newPath;
    Register();
    return true;
}

bool CInstallationEntry::Unregister() {
    // An entry made from a path alone has index 0 and no slot to clear, which counts as success.
    if (m_nIndex < 1 || m_nIndex > MAX_SLOTS)
        return true;
    CSettingsStore store;
    store.WriteString(kInstallations, SlotName(m_nIndex), QString());
    store.Sync();
    return true;
}

bool CopyInstallationFolder(const QString& source, const QString& target) {
    if (!QFileInfo(source).isDir()) {
        AfxMessageBox(
            QString::asprintf("Could not find the directory [%s] to copy from.", qUtf8Printable(source)));
        return false;
    }
    // mkdir makes only the last folder of the path, so the parent must exist already.
    if (!QFileInfo::exists(target) &&
        !QDir().mkdir(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        AfxMessageBox(QString::asprintf(
            "Could not create the directory [%s] to copy to.\nMake sure the path to the directory exists.",
            qUtf8Printable(target)));
        return false;
    }
    // An installation kept on another disk through a link is copied from where the link leads; links
    // below its top are not followed.
    const QString from = QFileInfo(source).canonicalFilePath();
    std::error_code error;
    // Files of the same name are replaced, but files that only the target has remain. With the
    // error code passed, a failure is reported in it, and what was copied before it stays in the
    // target.
    std::filesystem::copy(FsPath(from), FsPath(target),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::skip_symlinks,
                          error);
    if (error) {
        AfxMessageBox(QStringLiteral("Error copying the current installation."));
        return false;
    }
    return true;
}

bool IsRefusedNameCharacter(QChar c) {
    static const QString kRefused = QStringLiteral("\\/:*?\"<>|");
    // Control characters would break the lines of the settings and the task log that name it.
    return kRefused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool IsValidInstallationName(const QString& name) {
    // A leading period would hide the folder and could take the name of a restore's work folder.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           std::none_of(name.cbegin(), name.cend(), IsRefusedNameCharacter);
}

void ShowRefusedLeadingPeriod() {
    AfxMessageBox(QStringLiteral("An installation name cannot begin with a period."), MB_ICONEXCLAMATION);
}

void ShowRefusedNameCharacters() {
    AfxMessageBox(QString::asprintf("%s\n             %c %c %c %c %c %c %c %c %c",
                                    "A filename cannot contain any of the following characters:", '\\', '/',
                                    ':', '*', '?', '"', '<', '>', '|'),
                  MB_ICONEXCLAMATION);
}
