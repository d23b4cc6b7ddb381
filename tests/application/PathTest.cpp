// The paths the program builds for each kind of file, and the clean-up that may empty only folders
// inside the installation or program folder.
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "support/Files.h"
#include "support/ScopedState.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Creates a small file and the folders above it, as material for the clean-up. The tests set the
// program folder in theApp and the installation folder in a CCVDoc, the two roots that BuildPath
// joins names to and that CleanFolder measures a folder against. BuildPath turns a kind number and
// a name into a path, and the clean-up test takes its folder from there, so a wrong path would
// also be a wrong place to delete.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    WriteWholeFile(path, "x");
}

} // namespace

TEST(BuildPathTest, EveryKind) {
    CScopedValue<QString> folder(theApp.m_strProgramFolder, QStringLiteral("/home/op/Corvane"));
    CCVDoc doc;
    doc.m_strInstallationFolder = QStringLiteral("/home/op/Corvane/Installations/Site 1");
    const QString p = theApp.m_strProgramFolder;
    const QString i = doc.m_strInstallationFolder;
    // Kinds 0, 1, 8 and 10 start at the program folder, 2 to 7 and 9 at the installation folder,
    // and other numbers give an empty path. Backslashes become slashes and "DataBase" becomes
    // "Database", which matters where file names are case-sensitive. With an empty name kind 8
    // keeps its closing slash.
    struct Case {
        int kind;
        QString name;
        QString expected;
    } cases[] = {
        {0, QStringLiteral("Site 2"), p + QStringLiteral("/Installations/Site 2")},
        {1, QStringLiteral("Operators.ini"), p + QStringLiteral("/Operators.ini")},
        {2, QStringLiteral("Database"), i + QStringLiteral("/Database")},
        {2, QStringLiteral("DataBase\\Temp.mdb"), i + QStringLiteral("/Database/Temp.mdb")},
        {2, QStringLiteral("Event Logs\\01 02 26 - 03 04 26.mdb"),
         i + QStringLiteral("/Event Logs/01 02 26 - 03 04 26.mdb")},
        {3, QStringLiteral("NetCommands12.dat"), i + QStringLiteral("/NetCommands/NetCommands12.dat")},
        {4, QStringLiteral("GlobalSettings.dat"), i + QStringLiteral("/Tarviks/GlobalSettings.dat")},
        {5, QStringLiteral("*.*"), i + QStringLiteral("/Last Programmed On Net/*.*")},
        {6, QStringLiteral("Old.mdb"), i + QStringLiteral("/Event Logs/Old.mdb")},
        {7, QStringLiteral("Users2.mdb"), i + QStringLiteral("/Database/Users2.mdb")},
        {8, QString(), p + QStringLiteral("/New Installation/")},
        {8, QStringLiteral("Database\\Users2.mdb"),
         p + QStringLiteral("/New Installation/Database/Users2.mdb")},
        {9, QStringLiteral("b"), i + QStringLiteral("/Backups/b")},
        {10, QStringLiteral("x.mdb"), p + QStringLiteral("/Database/x.mdb")},
        {11, QStringLiteral("x"), QString()},
        {-1, QStringLiteral("x"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.BuildPath(c.kind, c.name), c.expected) << c.kind << " " << c.name.toStdString();

    // With no installation open the installation's kinds name nothing rather than the root folder.
    doc.m_strInstallationFolder.clear();
    // Joined to an empty installation folder, kind 3 would read "/NetCommands/". Kind 8 still
    // works, since it needs the program folder alone.
    EXPECT_EQ(doc.BuildPath(3, QString()), QString());
    EXPECT_EQ(doc.BuildPath(8, QString()), p + QStringLiteral("/New Installation/"));
}

TEST(CleanFolderTest, EmptiesOnlyFoldersInsideTheInstallationOrProgramFolder) {
    TempFolder program, installation, outside;
    CScopedValue<QString> folder(theApp.m_strProgramFolder, program.Path());
    CCVDoc doc;
    // The installation lies in a temporary folder of its own, not below the program folder, so
    // each of the two roots has to be accepted for itself.
    doc.m_strInstallationFolder = installation.File(QStringLiteral("Site"));
    const QString commands = doc.BuildPath(3, QString());
    const QString inProgram = program.File(QStringLiteral("Installations/Other/NetCommands/"));
    // One file lies directly in the folder and one a level deeper, so the clean-up has to go down
    // into subfolders.
    for (const QString& folder : {commands, inProgram}) {
        Touch(folder + QStringLiteral("NetCommands1.dat"));
        Touch(folder + QStringLiteral("sub/NetCommands2.dat"));
    }
    Touch(outside.File(QStringLiteral("keep/a.dat")));
    ASSERT_TRUE(QFile::link(outside.File(QStringLiteral("keep")), commands + QStringLiteral("link")));

    for (const QString& folder : {commands, inProgram}) {
        EXPECT_EQ(doc.CleanFolder(folder), CCVDoc::CLEAN_DONE) << folder.toStdString();
        // The folder itself stays; only its contents go.
        EXPECT_TRUE(QFileInfo(folder).isDir());
        // QDir::System is needed to list links whose target is gone, so a leftover of that sort
        // would be seen too.
        EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    }
    EXPECT_TRUE(QFile::exists(outside.File(QStringLiteral("keep/a.dat")))) << "a link inside is not followed";

    // Refused: a folder outside both roots, the roots themselves, a link that leads outside.
    ASSERT_TRUE(QFile::link(outside.File(QStringLiteral("keep")), program.File(QStringLiteral("escape"))));
    // Gives the installation folder something to lose when it is passed as a root below.
    Touch(doc.BuildPath(4, QStringLiteral("GlobalSettings.dat")));
    // The link is tried with and without a closing slash, because on Unix a path ending in a slash
    // is resolved through the link to its target.
    const QString refused[] = {outside.File(QStringLiteral("keep")), program.Path(),
                               doc.m_strInstallationFolder, program.File(QStringLiteral("escape")),
                               program.File(QStringLiteral("escape/"))};
    for (const QString& folder : refused) {
        EXPECT_EQ(doc.CleanFolder(folder), CCVDoc::CLEAN_REFUSED) << folder.toStdString();
        EXPECT_TRUE(QFile::exists(outside.File(QStringLiteral("keep/a.dat"))));
    }
    EXPECT_TRUE(QFile::exists(doc.BuildPath(4, QStringLiteral("GlobalSettings.dat"))));
}
