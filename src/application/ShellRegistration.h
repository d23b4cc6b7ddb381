// Registering the installation file type (.cvi) with the desktop for the current user.

#pragma once

#include <QString>

// Registers the installation file type (.cvi) with the desktop for the current user: a MIME type and
// a desktop entry whose open request reaches corvane ("--open FILE"). Files are only rewritten when
// their content changes or others could write them; they and the folders made for them are the
// user's alone. False when a file could not be written.
bool RegisterShellFileTypes(const QString& program);

// The files it writes, below the user's data folder ($XDG_DATA_HOME or ~/.local/share).
QString DesktopEntryPath();
QString MimePackagePath();
