// The program folder: created at the first start and made the current folder.
#include "platform/ProgramFolder.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ProgramFolderTest, FirstStartCreatesTheFolderAndMakesItCurrent) {
    TempFolder folder;
    const QString home = folder.File(QStringLiteral("a/Corvane"));
    const QString previous = QDir::currentPath();
    qputenv("CORVANE_HOME", home.toUtf8());

    EXPECT_EQ(ProgramFolderPath(), home);
    const QString entered = EnterProgramFolder();
    EXPECT_EQ(entered, QFileInfo(home).canonicalFilePath());
    EXPECT_EQ(QDir::currentPath(), entered);
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/Installations")).isDir());
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/Backups")).isDir());
    EXPECT_EQ(QFileInfo(home).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // A second start finds it as it is.
    EXPECT_EQ(EnterProgramFolder(), entered);

    QDir::setCurrent(previous);
    qunsetenv("CORVANE_HOME");
}
