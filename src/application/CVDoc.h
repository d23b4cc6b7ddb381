#pragma once

#include <QString>

// Path kinds of CCVDoc::BuildPath.
enum : int {
    PATH_INSTALLATIONS = 0,        // program folder / Installations / name
    PATH_PROGRAM = 1,              // program folder / name
    PATH_INSTALLATION = 2,         // installation folder / name
    PATH_NET_COMMANDS = 3,         // installation folder / NetCommands / name
    PATH_TARVIKS = 4,              // installation folder / Tarviks / name
    PATH_LAST_PROGRAMMED = 5,      // installation folder / Last Programmed On Net / name
    PATH_EVENT_LOGS = 6,           // installation folder / Event Logs / name
    PATH_DATABASE = 7,             // installation folder / Database / name
    PATH_NEW_INSTALLATION = 8,     // program folder / New Installation / name
    PATH_INSTALLATION_BACKUPS = 9, // installation folder / Backups / name
    PATH_PROGRAM_DATABASE = 10,    // program folder / Database / name
};

// The open installation.
class CCVDoc {
public:
    virtual ~CCVDoc() = default;

    // The path of a name in a folder of the program or of the installation, '/'-separated. The name
    // is appended as given (an empty name leaves a trailing '/'); a folder of the installation layout
    // at its start takes that folder's one spelling. Nothing is tested or created. Empty for an
    // unknown kind, and for an installation kind while no installation folder is set.
    QString BuildPath(int kind, const QString& name) const;

    // Deletes everything inside the folder. A folder that is not inside the open installation or the
    // program folder is refused and nothing is deleted.
    enum : int { CLEAN_DONE = 0, CLEAN_FAILED = 1, CLEAN_REFUSED = -1 };
    int CleanFolder(const QString& folder) const;

    // The folder that holds the open installation file.
    QString m_strInstallationFolder;
};
