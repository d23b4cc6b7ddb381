// The INI files of the program folder and of an installation (operators, installation and backup
// descriptions): a write leaves every other line as it was and replaces the file whole.

#pragma once

#include <QString>
#include <QStringList>

// An INI profile file read and written as the Windows profile functions do: sections and keys match
// without regard to case, values are trimmed and read as written (a pair of enclosing quotes is
// dropped, nothing else is parsed), lines that are not keys are kept, lines end in CR LF, and every
// write replaces the whole file atomically. A file in the Windows code page stays in it, so a write
// changes no byte of the lines it does not touch.
class CIniFile {
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit CIniFile(const QString& path);

    const QString& Path() const { return m_path; }
    bool Exists() const { return m_exists; }
    // The file is there but could not be read.
    bool IsUnreadable() const { return m_unreadable; }
    void Reload();
    // Every write leaves the file readable and writable by its owner only, also an existing one.
    void SetOwnerOnly(bool ownerOnly) { m_bOwnerOnly = ownerOnly; }

    QString GetString(const QString& section, const QString& key,
                      const QString& defaultValue = QString()) const;
    // The leading decimal number of the value (0 when there is none); the default when the key is missing
    // or its value is empty.
    int GetInt(const QString& section, const QString& key, int defaultValue) const;

    // Reads the file again, sets the key (adding it, and the section, when missing) and writes the file.
    // A section, key or value with a line break is refused: it would add lines of its own.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInt(const QString& section, const QString& key, int value);

private:
    struct Found {
        qsizetype section = -1; // line of the section header
        qsizetype end = -1;     // first line after the section
        qsizetype key = -1;     // line of the key
    };
    Found Find(const QString& section, const QString& key) const;
    bool Save();

    QString m_path;
    QStringList m_lines;
    bool m_exists = false;
    bool m_unreadable = false;
    // Read as Windows-1252: written back the same way while every line fits that code page.
    bool m_b1252 = false;
    bool m_bOwnerOnly = false;
};
