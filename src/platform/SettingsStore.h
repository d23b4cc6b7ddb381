// The program's settings key: typed values (text or 32-bit number) kept per user, exported by a
// backup and imported again by its restore.

#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The program's settings key (HKEY_CURRENT_USER\Software\Veltor\Corvane on the old platform), kept
// through QSettings in a file of our own format so that every value keeps its type: text or a 32-bit
// number. The backup exports the key as a REGEDIT4 file and the restore imports it again.
class CSettingsStore {
public:
    // The user's store ("Veltor"/"Corvane" in the user's configuration folder).
    CSettingsStore();
    // A store kept in the given file.
    explicit CSettingsStore(const QString& file);
    ~CSettingsStore();

    QString GetString(const QString& section, const QString& name,
                      const QString& defaultValue = QString()) const;
    int GetInt(const QString& section, const QString& name, int defaultValue) const;
    void WriteString(const QString& section, const QString& name, const QString& value);
    void WriteInt(const QString& section, const QString& name, int value);

    // False when the store's file exists but could not be read.
    bool Readable() const;
    // Writes everything to disk now; false when the file could not be written.
    bool Sync();
    QString FileName() const;

    // The key as a REGEDIT4 file, replacing the file.
    bool ExportRegFile(const QString& path);
    // Merges a REGEDIT4 file. Only string and dword values under the program's own key are taken;
    // every other value is refused and counted. False when the file cannot be read or is not REGEDIT4.
    bool ImportRegFile(const QString& path, int* refused = nullptr);

    // The key's path below HKEY_CURRENT_USER, as the export writes it.
    static QString KeyPath();
    // Puts the user's store into another folder (tests).
    static void SetUserFolder(const QString& folder);
    // The folder of the user's store: the same for every start of the user, whatever its session.
    static QString UserStoreFolder();
    static QSettings::Format Format();

private:
    std::unique_ptr<QSettings> m_settings;
};
