// The document object and its path builder: every file and folder of the program and of the open
// installation is named here, and a folder is emptied only when it lies inside them.

#include "application/CVDoc.h"

#include "application/CVApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace {

// The installation layout's folders. Older texts spell some of them differently ("DataBase"); on a
// file system that minds case they must still name the one folder.
QString CanonicalFirstFolder(const QString& name) {
    static const QString folders[] = {
        QStringLiteral("Database"),      QStringLiteral("NetCommands"),
        QStringLiteral("Tarviks"),       QStringLiteral("Last Programmed On Net"),
        QStringLiteral("Event Logs"),    QStringLiteral("Backups"),
        QStringLiteral("Installations"), QStringLiteral("New Installation"),
    };
    // With no slash the whole name counts as the first folder. "DataBase/users.dat" becomes
    // "Database/users.dat" and "DataBase" alone becomes "Database", while "Database2/x" stays as
    // given because the whole component must match.
    qsizetype slash = name.indexOf(QLatin1Char('/'));
    QString first = slash < 0 ? name : name.left(slash);
    for (const QString& folder : folders)
        if (first.compare(folder, Qt::CaseInsensitive) == 0)
            return folder + (slash < 0 ? QString() : name.mid(slash));
    return name;
}

// Strips trailing slashes so that BuildPath can add exactly one: "/data/site//" gives
// "/data/site". A lone "/" is kept, and an empty folder stays empty, which BuildPath relies on to
// detect that no installation folder is set.
QString Root(const QString& folder) {
    QString root = folder;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

// Expects path to be canonical already; only root is resolved here. The root itself does not count
// as inside, so CleanFolder can never empty the program or installation folder as a whole.
bool IsInside(const QString& path, const QString& root) {
    if (root.isEmpty())
        return false;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // A root that does not exist resolves to an empty path, and an empty prefix would let every
    // absolute path through.
    if (canonicalRoot.isEmpty())
        return false;
    // The closing slash keeps a sibling out: with root "/data/site", "/data/site2/x" must not
    // match.
    const QString prefix = canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + '/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// Returns a reference so that reading, registering and clearing all work on the same pointer. It
// does not own the document.
CCVDoc*& ActiveDoc() {
    static CCVDoc* doc = nullptr;
    return doc;
}

} // namespace

bool g_bFatalOpenError = false;
long g_nAccessEntryControllerID = 0;
bool g_bSubsetsChanged = false;

CCVDoc::CCVDoc() = default;

void ReleaseDocumentHooks(CCVDoc* doc);

CCVDoc::~CCVDoc() {
    ReleaseDocumentHooks(this);
    // Only the registered document clears the pointer; destroying another one leaves the
    // registration in place.
    if (ActiveDoc() == this)
        ActiveDoc() = nullptr;
}

CCVDoc* GetActiveDoc() {
    return ActiveDoc();
}

void SetActiveDoc(CCVDoc* doc) {
    ActiveDoc() = doc;
}

// Does nothing while no document is registered.
void MarkDataChanged() {
    if (CCVDoc* doc = GetActiveDoc())
        DataChangedHost().MarkDataChanged(*doc);
}

void IDataChangedHost::MarkDataChanged(CCVDoc& doc) {
    doc.SetDataToProgram(true);
}

QString CCVDoc::BuildPath(int kind, const QString& name) const {
    QString n = name;
    // Must come before CanonicalFirstFolder, which looks for '/' only and would take "DataBase\x"
    // as a single component.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString program = Root(theApp.m_strProgramFolder);
    const QString installation = Root(m_strInstallationFolder);
    auto inProgram = [&](const QString& sub) { return program + QLatin1Char('/') + sub; };
    // Without an installation folder the result would otherwise start at "/" and name a place at
    // the root of the file system.
    auto inInstallation = [&](const QString& sub) {
        return installation.isEmpty() ? QString() : installation + QLatin1Char('/') + sub;
    };
    switch (kind) {
    case PATH_INSTALLATIONS:
        return inProgram(QStringLiteral("Installations/") + n);
    case PATH_PROGRAM:
        return inProgram(CanonicalFirstFolder(n));
    case PATH_INSTALLATION:
        return inInstallation(CanonicalFirstFolder(n));
    case PATH_NET_COMMANDS:
        return inInstallation(QStringLiteral("NetCommands/") + n);
    case PATH_TARVIKS:
        return inInstallation(QStringLiteral("Tarviks/") + n);
    case PATH_LAST_PROGRAMMED:
        return inInstallation(QStringLiteral("Last Programmed On Net/") + n);
    case PATH_EVENT_LOGS:
        return inInstallation(QStringLiteral("Event Logs/") + n);
    case PATH_DATABASE:
        return inInstallation(QStringLiteral("Database/") + n);
    case PATH_NEW_INSTALLATION:
        return inProgram(QStringLiteral("New Installation/") + CanonicalFirstFolder(n));
    case PATH_INSTALLATION_BACKUPS:
        return inInstallation(QStringLiteral("Backups/") + n);
    case PATH_PROGRAM_DATABASE:
        return inProgram(QStringLiteral("Database/") + n);
    default:
        return QString();
    }
}

// Empties the folder but keeps the folder itself. One that does not exist counts as done, and a
// plain file is refused.
int CCVDoc::CleanFolder(const QString& folder) const {
    const QFileInfo info(folder);
    if (!info.exists())
        return CLEAN_DONE;
    // Resolved through links first, so that a link cannot lead the deletion elsewhere.
    const QString target = info.canonicalFilePath();
    if (!info.isDir() ||
        !(IsInside(target, m_strInstallationFolder) || IsInside(target, theApp.m_strProgramFolder)))
        return CLEAN_REFUSED;
    namespace fs = std::filesystem;
    // Holds errors of walking the folder only. A failure here ends the loop, since the remaining
    // entries can no longer be reached.
    std::error_code error;
    int result = CLEAN_DONE;
    for (fs::directory_iterator it(fs::path(QFile::encodeName(target).toStdString()), error), end;
         !error && it != end; it.increment(error)) {
        // Kept apart from the walk's error so that one entry that cannot be deleted marks the
        // result as failed while the others are still removed.
        std::error_code removeError;
        fs::remove_all(it->path(), removeError); // a link inside is removed, not followed
        if (removeError)
            result = CLEAN_FAILED;
    }
    return error ? CLEAN_FAILED : result;
}
