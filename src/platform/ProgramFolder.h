// Where the program keeps its per-user files: installations, backups, operators.

#pragma once

#include <QString>

// The per-user program folder: $CORVANE_HOME when set, otherwise the application data folder.
// It holds Installations/, Backups/, "New Installation"/, Operators.ini and HTML/, and is the
// program's current folder while it runs.
QString ProgramFolderPath();

// Creates the folder with Installations/ and Backups/ on the first start and makes it the current
// folder. Answers the folder, or an empty text when it cannot be made current; problem then says why
// when the folder, Installations/ or Backups/ belongs to another user or others can write in it.
QString EnterProgramFolder(QString* problem = nullptr);
