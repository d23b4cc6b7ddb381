// Folders lumetta makes for its user: the tables, its socket's folder and what the desktop install
// needs. Others must not change what the desktop or the page reads from them, whatever the umask.

#pragma once

#include <QString>

// Makes the folder and any missing folder above it, each new one 0700; false when path is not a
// folder afterwards. Folders that were there keep their modes.
bool MakeFoldersForOwner(const QString& path);
