// What the command line asks of a start: a scheduled run (update, backup, time set), an
// installation, or a file from the desktop.

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The shell command that start-up carries out when no switch or installation path decides it.
enum class ShellCommand {
    FileNew,   // nothing asked: open the default installation
    FileOpen,  // open the named file
    FileShell, // a shell open request: the file reaches the program once it runs
};

// What the command line asks of a start.
struct CCommandLine {
    int m_bAutoUpdate = 0;
    int m_bAutoBackup = 0;
    int m_bAutoTimeSet = 0;
    bool m_bSwitchGiven = false; // one of "\A", "\B", "\T" or their M forms
    bool m_bMinimized = false;   // an M form
    bool m_bInvalid = false;     // an unrecognised short argument: show the usage text and stop
    QString m_strInstallation;   // an installation path argument, relative to the installations folder
    ShellCommand m_nShellCommand = ShellCommand::FileNew;
    QString m_strFileName; // the file of a shell open request, or the file chosen for FileOpen

    bool IsScheduled() const { return m_bAutoUpdate || m_bAutoBackup || m_bAutoTimeSet; }
};

// The program's arguments without the program name. The switches are matched without regard to case;
// a hyphen may stand for the backslash ("-A" is "\A"). "--open FILE" is the desktop's open request.
CCommandLine ParseCommandLine(const QStringList& arguments);

// The text of the usage message.
QString CommandLineHelpText();
