// Putting the memory-image viewer's files in place, by running the viewer itself.

#pragma once

#include <QString>

// The memory-module viewer ships beside corvane. Its page template and its ".cvm" desktop entry are
// put in place by the viewer itself ("lumetta --install <program folder>"), since the two programs
// share no code. Runs only while the template is missing from the program folder's HTML/; false when
// the viewer could not be found or failed.
bool InstallViewerFiles(const QString& programFolder, const QString& viewerPath);

// The viewer's path: beside this program's executable.
QString ViewerProgramPath();
