// Setting lumetta up for one user: the page template in a program folder, the ".cvm" file type
// and the desktop entry that opens downloaded memory images with lumetta.

#pragma once

#include <QString>

// Puts the page template into "<programFolder>/HTML/Lumetta.htm" (creating the folder).
bool InstallPageTemplate(const QString& programFolder, QString& error);

// Installs the page template and, for the current user, the ".cvm" file type and a desktop entry
// that opens such files with the lumetta at lumettaPath, working in programFolder.
bool InstallLumetta(const QString& programFolder, const QString& lumettaPath, QString& error);

// The desktop entry's text; lumettaPath and programFolder are quoted as desktop entries require.
QString BuildDesktopEntry(const QString& programFolder, const QString& lumettaPath);
