// The command line: switches, paths, the usage text, and a desktop request to open a file.
#include "application/CommandLine.h"

#include <gtest/gtest.h>

// Each row names one kind, and the loop works out every flag from it, so a flag that should be off
// is checked as well as the one that should be on.
TEST(CommandLineTest, SwitchesPathsAndUsage) {
    // Switch letters count in either case, and an M after the letter means minimised. A bare word
    // needs length to pass as a path: "abcde" is invalid, "abcdef" is taken.
    enum Kind { None, Update, Backup, TimeSet, Path, Invalid };
    struct Case {
        QStringList args;
        Kind kind;
        bool minimized;
        QString installation;
    } cases[] = {
        {{}, None, false, {}},
        {{QStringLiteral("\\a")}, Update, false, {}},
        {{QStringLiteral("\\Bm")}, Backup, true, {}},
        {{QStringLiteral("\\tM")}, TimeSet, true, {}},
        {{QStringLiteral("\\T")}, TimeSet, false, {}},
        // A hyphen stands for the backslash.
        {{QStringLiteral("-A")}, Update, false, {}},
        {{QStringLiteral("-bm")}, Backup, true, {}},
        // Hyphen options that are not ours are passed over.
        {{QStringLiteral("-x")}, None, false, {}},
        {{QStringLiteral("--verbose"), QStringLiteral("\\B")}, Backup, false, {}},
        {{QStringLiteral("\\X")}, Invalid, false, {}},
        {{QStringLiteral("\\AMX")}, Invalid, false, {}},
        {{QStringLiteral("abcde")}, Invalid, false, {}},
        {{QStringLiteral("abcdef")}, Path, false, QStringLiteral("abcdef")},
        {{QStringLiteral("/data/Site.cvi")}, Path, false, QStringLiteral("/data/Site.cvi")},
        // The first argument decides.
        {{QStringLiteral("\\A"), QStringLiteral("\\B")}, Update, false, {}},
    };
    for (const Case& c : cases) {
        const CCommandLine cmd = ParseCommandLine(c.args);
        const QString name = c.args.join(QLatin1Char(' '));
        // A path alone also starts an update, yet it is not counted as a switch below.
        EXPECT_EQ(cmd.m_bAutoUpdate, c.kind == Update || c.kind == Path) << name.toStdString();
        EXPECT_EQ(cmd.m_bAutoBackup, c.kind == Backup) << name.toStdString();
        EXPECT_EQ(cmd.m_bAutoTimeSet, c.kind == TimeSet) << name.toStdString();
        EXPECT_EQ(cmd.m_bSwitchGiven, c.kind == Update || c.kind == Backup || c.kind == TimeSet)
            << name.toStdString();
        EXPECT_EQ(cmd.m_bInvalid, c.kind == Invalid) << name.toStdString();
        EXPECT_EQ(cmd.m_bMinimized, c.minimized) << name.toStdString();
        EXPECT_EQ(cmd.m_strInstallation, c.installation) << name.toStdString();
        // No switch, path or bad argument changes the shell command; it takes "--open" to do that.
        EXPECT_EQ(cmd.m_nShellCommand, ShellCommand::FileNew) << name.toStdString();
    }
}

// Unlike "--verbose", which is passed over, "--open" takes the next argument as its file. The file
// goes to m_strFileName and leaves m_strInstallation, which a bare path fills, empty.
TEST(CommandLineTest, DesktopOpenRequestNamesItsFile) {
    const CCommandLine cmd =
        ParseCommandLine({QStringLiteral("--open"), QStringLiteral("/home/op/Site/Site.cvi")});
    EXPECT_EQ(cmd.m_nShellCommand, ShellCommand::FileShell);
    EXPECT_EQ(cmd.m_strFileName, QStringLiteral("/home/op/Site/Site.cvi"));
    EXPECT_FALSE(cmd.IsScheduled());
    EXPECT_TRUE(cmd.m_strInstallation.isEmpty());
}
