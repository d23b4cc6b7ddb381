// One entry of the installations list: its slot in the program settings, its name and its
// installation file.

#pragma once

#include <QChar>
#include <QString>

// One installation of the installations list: its registry slot, its name and its installation file.
class CInstallationEntry {
public:
    static constexpr int MAX_SLOTS = 99;

    CInstallationEntry() = default;
    explicit CInstallationEntry(int slot);
    explicit CInstallationEntry(const QString& path, int index = 0) : m_nIndex(index), m_strPath(path) {}
    virtual ~CInstallationEntry() = default;

    // The name from the installation file; false (the name becomes the path) when the file is missing.
    bool ReadName();
    const QString& GetName() const { return m_strName; }
    const QString& GetPath() const { return m_strPath; }
    int GetIndex() const { return m_nIndex; }
    // The installation file's folder, ending with '/'.
    QString GetFolder() const;

    // Names the entry after its file's title, writes the name and registers; false when the file is
    // missing.
    bool SetNameFromFile();
    void Rename(const QString& name);
    // Writes the name into the installation file and registers the entry.
    bool WriteName();
    // Takes the first slot whose stored path names no existing file.
    void Register();
    // Renames the installation file to the folder, the new name and ".cvi"; registers the new path.
    bool RenameFile(const QString& newName);
    bool Unregister();
    // Whether this is the open installation.
    bool IsCurrent() const;
    // The installation file's last write time, or "-" when it is missing.
    QString GetLastModified() const;

private:
    int m_nIndex = 0;
    QString m_strName;
    QString m_strPath;
};

// Copies everything in the source folder (a link to a folder is followed) into the target folder
// (made when missing), except the links below it: what they point to may lie outside the
// installation and is not the installation's to copy.
bool CopyInstallationFolder(const QString& source, const QString& target);

// The one rule for an installation's name, which becomes a folder's and a file's name: not empty,
// not beginning with a period, none of \ / : * ? " < > | (a '\' given on the command line becomes '/')
// and no control character.
bool IsRefusedNameCharacter(QChar c);
bool IsValidInstallationName(const QString& name);
// Says which characters a name cannot hold.
void ShowRefusedNameCharacters();
// Says that a name cannot begin with a period.
void ShowRefusedLeadingPeriod();
