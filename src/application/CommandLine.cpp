// Reading the command line's switches and arguments, and the usage text a wrong one gets.

#include "application/CommandLine.h"

namespace {

const QString kShellOpen = QStringLiteral("--open");

// Sets the flag of the switch the argument names ("\A", "\B", "\T", each also with M appended; a
// leading hyphen stands for the backslash). False when it names none.
bool MatchSwitch(const QString& argument, CCommandLine& cmd) {
    QString word = argument;
    if (word.startsWith(QLatin1Char('-')))
        word[0] = QLatin1Char('\\');
    const struct {
        const char* name;
        int CCommandLine::*flag;
    } switches[] = {
        {"\\A", &CCommandLine::m_bAutoUpdate},
        {"\\B", &CCommandLine::m_bAutoBackup},
        {"\\T", &CCommandLine::m_bAutoTimeSet},
    };
    for (bool minimized : {false, true}) {
        for (const auto& s : switches) {
            const QString name = QLatin1String(s.name) + (minimized ? QStringLiteral("M") : QString());
            if (word.compare(name, Qt::CaseInsensitive) == 0) {
                cmd.*(s.flag) = 1;
                cmd.m_bSwitchGiven = true;
                cmd.m_bMinimized = minimized;
                return true;
            }
        }
    }
    return false;
}

} // namespace

CCommandLine ParseCommandLine(const QStringList& arguments) {
    CCommandLine cmd;
    // The first file-name argument decides; hyphen options that are not ours are passed over.
    QString argument;
    bool haveArgument = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == kShellOpen) {
            if (i + 1 < arguments.size()) {
                cmd.m_nShellCommand = ShellCommand::FileShell;
                cmd.m_strFileName = arguments[++i];
            }
            continue;
        }
        if (haveArgument)
            continue;
        if (a.startsWith(QLatin1Char('-'))) {
            CCommandLine probe;
            if (!MatchSwitch(a, probe))
                continue;
        }
        argument = a;
        haveArgument = true;
    }
    if (!haveArgument)
        return cmd;
    if (MatchSwitch(argument, cmd))
        return cmd;
    if (argument.size() < 6) {
        cmd.m_bInvalid = true;
        return cmd;
    }
    cmd.m_bAutoUpdate = 1;
    cmd.m_strInstallation = argument;
    return cmd;
}

QString CommandLineHelpText() {
    const QString quote = QStringLiteral("\"");
    const QString example = quote + QStringLiteral("<folder>\\<cvi filename>") + quote +
                            QStringLiteral("\n\n") + QStringLiteral("For example, ") + quote +
                            QStringLiteral(" DemoInstallation\\DemoInstallation.cvi") + quote;
    return QStringLiteral(
               "INVALID COMMAND LINE ARGUMENT IN TASK SHCHEDULER\n\nValid Formats:\n\n%1\n\n%2\n\n%3\n\n"
               "\tOR\n\n%4\n%5")
        .arg(QStringLiteral("\\B   -  to autorun Backup"),
             QStringLiteral("\\A   -  to auto-update the default installation"),
             QStringLiteral("\\T   -  to auto-set time to the default installation"), example,
             QStringLiteral("NOTE: The double quotes must be included."));
}
