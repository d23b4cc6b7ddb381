// Markers and notes the program leaves for its next start: read only from a regular file of a
// bounded size, and written through a temporary made afresh, so that a link, a FIFO or a device
// found under such a name is never followed, waited on or read without end.

#pragma once

#include <QByteArray>
#include <QString>

enum class SmallFile {
    Read,     // a regular file within the bound: its bytes were read
    Missing,  // nothing by that name
    NotAFile, // a link, a FIFO, a device, a socket or a folder
    TooLarge, // a regular file larger than the bound
    Failed,   // there, but it could not be opened or read
};

// Reads the regular file at path, at most limit bytes, without following a link or waiting on a
// FIFO.
SmallFile ReadSmallFile(const QString& path, qint64 limit, QByteArray& bytes);

// What lies at path in a few words ("a link", "a FIFO", ...), for a message about it.
QString DescribeEntry(const QString& path);

// Creates path for writing, owner only, after removing what lay there (a link goes, never what it
// points to); the new file is made exclusively and not through a link. Answers the descriptor or -1.
int CreateFreshFile(const QString& path);

// Replaces path with bytes as a whole: written to path + ".new" (made afresh), synced and renamed
// over path, and the folder synced. False when any step fails; path is then as it was.
bool ReplaceSmallFile(const QString& path, const QByteArray& bytes);

// Moves what lies at path (the entry itself, whatever it is) to path + ".set-aside", replacing an
// earlier one. Answers the new path, or an empty text when it could not be moved.
QString SetEntryAside(const QString& path);
