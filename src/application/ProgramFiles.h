// The files a start needs in the program folder: the new-installation template and the
// demonstration installation.

#pragma once

#include <QDir>
#include <functional>

#include <QString>

// The demonstration installation's name, also its folder and file title.
inline constexpr const char* DEMO_INSTALLATION_NAME = "Dudu Zavuzuridazev(DEMO)";

// Writes a complete empty installation into folder, which must not exist yet: the databases with
// their first rows, Tarviks/GlobalSettings.dat with every default, and the installation file
// cviName holding installationName. Built beside the folder and renamed into place (after fill, when
// given, has added to it and answered true). Reports nothing.
bool WriteEmptyInstallation(const QString& folder, const QString& cviName, const QString& installationName,
                            const QString& controllerPassword,
                            const std::function<bool(const QDir&)>& fill = {});

// The program folder's "New Installation" template, written when missing.
bool EnsureNewInstallationTemplate(const QString& programFolder, const QString& controllerPassword);

// The demonstration installation in the installations folder, written when missing; written tells
// whether this call wrote it.
bool EnsureDemoInstallation(const QString& installationsFolder, const QString& controllerPassword,
                            bool* written = nullptr);

// What a start needs in the program folder of theApp: the template always, the demonstration
// installation on a first launch. Call after the program settings are loaded. Answers the folder of
// the installation this call wrote (empty when it wrote none).
QString EnsureProgramFiles();
