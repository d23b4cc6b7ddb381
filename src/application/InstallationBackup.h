// Backup, restore and migration of installations. A backup copies every listed installation and the
// program's settings key into one folder described by a ".cvb" file; a restore copies them back; a
// migration brings the installations of an earlier version's backup into our Installations folder.
// Everything is first built beside its destination and renamed into place when complete, so a failure
// half-way never leaves a damaged backup or installation behind.

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class CCVDoc;
class CIniFile;

// The earlier program versions whose backups Migrate reads, each the name of that version's program
// folder beside ours.
extern const QStringList g_astrEarlierVersions;

// The name of the demonstration installation, which a migration leaves out.
extern const QString g_strDemoInstallationName;

class CInstallationBackup {
public:
    static constexpr int MAX_BACKUPS = 99;

    virtual ~CInstallationBackup() = default;

    // Backup folder = target/name, description file = target/name/name.cvb.
    void SetBackup(const QString& targetFolder, const QString& name);
    // Closes the open installation, backs up, opens it again whatever the result.
    bool BackupCurrentInstallation(CCVDoc* doc);
    bool DoBackup();
    // Restores the backup; with migration into the program's Installations folder and without the
    // settings. The open installation is closed for the copy and opened again after.
    bool RestoreCurrentInstallation(CCVDoc* doc, bool migration);
    bool Restore(bool migration);

    bool LoadFromBackupList(int n);
    void AddToBackupList();
    // Frees the list entry that names this description file.
    void ReleaseListEntry();
    // Moves the backup's own folder to the trash and clears its list entry.
    bool DeleteBackup();

    QString GetName() const;
    const QString& GetFile() const { return m_strFile; }
    QString GetLocation() const;
    QString GetDate() const;
    const QString& GetFolder() const { return m_strFolder; }
    int GetListIndex() const { return m_nListIndex; }

    // Copies an installation folder for a backup or restore (or, with migration, into the program's
    // Installations folder under the destination's last component); shows the copy-failure message.
    bool CopyInstallationFolder(const QString& source, const QString& destination, bool migration);

private:
    // The steps of DoBackup, in order; each false ends the backup (after its message, if any).
    bool ConfirmOverwrite() const;
    bool StartBuildFolder(const QString& name, const QString& target, const QString& building) const;
    bool CopyListedInstallations(const QString& building, CIniFile& description);
    bool ExportSettingsKey(const QString& building) const;
    bool MoveIntoPlace(const QString& building) const;
    void ListNewBackup();

    struct SRestoreItem {
        QString from; // the copy inside the backup
        QString to;   // where it goes
    };
    bool ReadRestoreItems(bool migration, QList<SRestoreItem>& items);
    // One item per target folder; false, with a message, when two differ.
    bool DropDuplicateTargets(QList<SRestoreItem>& items) const;
    // False, with a message, when one target lies inside another: the copy staged beside the inner
    // one would lie in the outer folder that the swap moves away.
    bool RefuseNestedTargets(const QList<SRestoreItem>& items) const;

    QString m_strFile;
    QString m_strFolder;
    int m_nListIndex = -1;
    QString m_strWorkingFolder;
};

// Puts back what a restore interrupted half-way left beside the installation folders its marker
// names: an installation moved aside whose folder is missing goes back to its folder, the rest of the
// work is removed. Nothing else is touched.
void RecoverInterruptedRestores();
// The marker a restore leaves while it works (in the program folder): the folders it restores into.
bool WriteRestoreMarker(const QStringList& folders);

// Copies a folder's content file by file with progress into target (made when missing), each copy
// for its owner only. False with the target partly written when a file cannot be copied. With
// databases, each database file is copied as its last commit left it (CopyDatabaseFile) and the
// journals beside them stay behind.
bool CopyFolderContent(const QString& source, const QString& target, bool databases = false);

// The date a backup name ends with ("mm-dd-yy"), at 01:01:01; invalid when it does not end with one.
QDateTime BackupNameDate(const QString& name);
// The reminder text for now, or an empty text when the newest listed backup is 7 days old or newer.
QString BackupReminderText(const QDateTime& now);
// Shows the backup reminder when it is due.
void CheckBackupReminder();

// The Backups folder of an earlier version: the version's program folder beside ours.
QString EarlierVersionBackupsFolder(const QString& programFolder, const QString& version);
