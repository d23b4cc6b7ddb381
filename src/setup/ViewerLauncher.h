// Opens a downloaded memory image in lumetta, the viewer beside corvane's executable
// (ViewerProgramPath, application/ViewerSetup.h).
// The viewer runs on its own: nothing waits for it and its outcome is not read.

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Starts program with the arguments, detached; tests put one of their own in its place.
using ViewerLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;
// Installs launcher (an empty one puts the program's own back); answers the one it replaces.
ViewerLauncher SetViewerLauncher(ViewerLauncher launcher);

// Starts lumetta with the file's absolute path as its one argument: no shell, no search of PATH.
bool OpenInViewer(const QString& file);
