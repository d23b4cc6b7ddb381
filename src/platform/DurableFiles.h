// Durability of the files a step has written, without syncing the whole file system: a sync of
// every dirty page of the disk waits for every other program writing to it.

#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Writes every byte to an open file, going on after an interrupted call; false on any failure.
bool WriteAllBytes(int fd, const QByteArray& bytes);

// Starts writing an open file's data to the disk, so that its later sync has less to wait for.
void StartWriteBack(int fd);

// Brings the contents of each file to the disk, several files at a time (their waits overlap).
// Answers, for each path, whether its file is durable.
std::vector<bool> SyncFiles(const std::vector<QString>& paths);

// Brings a folder's entries (names created, renamed or removed in it) to the disk; a folder that
// does not exist holds no entries and counts as done.
bool SyncFolder(const QString& folder);
