// The program's own folders and files are its user's alone, whatever the umask, and a local socket
// answers only its own user.

#pragma once

#include <QString>
#include <QtGlobal>

// A real folder (not a link) that belongs to this user and that nobody else may enter or list.
bool IsPrivateFolder(const QString& path);

// Makes the folder and any missing folder above it, each new one 0700; false when path is not a
// folder afterwards. Folders that were there keep their modes.
bool MakeOwnerFolders(const QString& path);

// Why a folder the program keeps its files in must not be used: it belongs to another user, or its
// group or other users may write in it (they could put links, FIFOs or markers of their own there).
// Empty when it may be used or does not exist.
QString SharedFolderProblem(const QString& path);

// Makes the folder 0700 when missing; true only when it is then a private folder of this user.
bool MakePrivateFolder(const QString& path);

// Owner read and write only, whatever the umask gave the file.
bool RestrictFileToOwner(const QString& path);

// What lies at a socket's name: nothing, a socket of this user, or anything else (a plain file, a
// folder, a link, another user's socket).
enum class SocketPlace { Free, OurSocket, HeldByOther };
SocketPlace InspectSocketPlace(const QString& path);

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(qintptr descriptor);
