// INI files as the Windows program wrote them: reading, rewrites that keep every other line, writes
// that refuse line breaks, and files in the Windows code page.
#include "platform/IniFile.h"
#include "SampleFiles.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// An operators file as the Windows program wrote it.
const QByteArray kWindowsFile = QByteArray(kOperatorSections)
                                    .append("Work with Cardholders and Media=12abc\r\n"
                                            "a line that is not a key\r\n"
                                            "Report Generation=no\r\n"
                                            "\r\n"
                                            "[Installation]\r\n"
                                            "Folder=\"C:\\Data\\Site 1\"\r\n"
                                            "List=a, b,c\r\n"
                                            "Raw=\\t%d\r\n"
                                            "Count=\"12\"\r\n"
                                            "Blank=  \r\n"
                                            "Name=Caf\xe9\r\n");

} // namespace

// The lines added after the shared sections come straight after "NAME=Mary", so they belong to
// [operator 1] until [Installation] starts. That is why the cases look up the 12abc and "no"
// values under Operator 1.
TEST(IniFileTest, ReadsAFileWrittenTheWindowsWay) {
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Operators.ini"));
    WriteWholeFile(path, kWindowsFile);
    CIniFile ini(path);

    // The default "(default)" appears nowhere in the file, so it tells a missing key from an empty
    // one: Blank is there with nothing but blanks and gives an empty text, while Administrator
    // under Operator 1 and the whole section Operator 7 give the default. Quotes around a value
    // go, but backslashes stay as they are, so \t in Raw is two characters and not a tab.
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"Operator 0", "Name", QStringLiteral("John Smith, Jr.")},
        {"OPERATOR 0", "password", QStringLiteral("open sesame")},
        {"Operator 1", "Name", QStringLiteral("Mary")},
        {"Installation", "Folder", QStringLiteral("C:\\Data\\Site 1")},
        {"Installation", "List", QStringLiteral("a, b,c")},
        {"Installation", "Raw", QStringLiteral("\\t%d")},
        {"Installation", "Name", QString::fromUtf8("Caf\xc3\xa9")},
        {"Installation", "Blank", QString()},
        {"Operator 1", "a line that is not a key", QStringLiteral("(default)")},
        {"Operator 1", "Administrator", QStringLiteral("(default)")},
        {"Operator 7", "Name", QStringLiteral("(default)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.GetString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                QStringLiteral("(default)")),
                  c.expected)
            << c.section << " / " << c.key;

    // The default of 5 differs from the stored 1, so a lookup that missed the key because of its
    // case would show.
    EXPECT_EQ(ini.GetInt(QStringLiteral("operator 0"), QStringLiteral("ADMINISTRATOR"), 5), 1);
    // A number is read up to the first character that does not belong to it: 12abc gives 12.
    EXPECT_EQ(ini.GetInt(QStringLiteral("Operator 1"), QStringLiteral("Work with Cardholders and Media"), 5),
              12);
    // Text without a leading number counts as 0 and does not fall back to the default; only a
    // missing or empty value does that, as the next checks show.
    EXPECT_EQ(ini.GetInt(QStringLiteral("Operator 1"), QStringLiteral("Report Generation"), 5), 0);
    EXPECT_EQ(ini.GetInt(QStringLiteral("Operator 1"), QStringLiteral("Administrator"), 5), 5);
    // Numbers are read through the text: quotes dropped, an empty value gives the default.
    EXPECT_EQ(ini.GetInt(QStringLiteral("Installation"), QStringLiteral("Count"), 5), 12);
    EXPECT_EQ(ini.GetInt(QStringLiteral("Installation"), QStringLiteral("Blank"), -1), -1);
}

// The input ends its lines with a bare LF and spells its sections in different cases. The three
// writes cover a key that exists, a new key in a section that exists, and a new section.
TEST(IniFileTest, RewriteKeepsEveryOtherLineAndEndsLinesWithCrLf) {
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Operators.ini"));
    WriteWholeFile(path, QByteArray("; kept\n[Operator 0]\nName=John\n\n[operator 1]\nNAME=Mary\njunk\n"));

    CIniFile ini(path);
    // The key is matched without regard to case and changed where it stands, so the file keeps its
    // own spelling: [operator 1] and NAME, not the spelling of this call.
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("Operator 1"), QStringLiteral("name"), QStringLiteral("Mary Ann")));
    // A new key goes after the last line of its section that is not blank, so Administrator=1
    // lands below Name=John and the blank line still separates the two sections.
    ASSERT_TRUE(ini.WriteInt(QStringLiteral("OPERATOR 0"), QStringLiteral("Administrator"), 1));
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("Operator 2"), QStringLiteral("Name"), QStringLiteral("Eve, Jr.")));

    EXPECT_EQ(ReadWholeFile(path), QByteArray("; kept\r\n[Operator 0]\r\nName=John\r\nAdministrator=1\r\n\r\n"
                                              "[operator 1]\r\nNAME=Mary Ann\r\njunk\r\n"
                                              "[Operator 2]\r\nName=Eve, Jr.\r\n"));
    // A new object has to take the value from the disk, so nothing the writing object may hold can
    // make this pass.
    EXPECT_EQ(CIniFile(path).GetString(QStringLiteral("operator 2"), QStringLiteral("NAME")),
              QStringLiteral("Eve, Jr."));
    // Hidden files are listed too, so a scratch file left beside the INI file by a rewrite would
    // fail here, even with a leading dot in its name.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Operators.ini")});
}

TEST(IniFileTest, WritesSeeOtherWritersAndRefuseLineBreaks) {
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Site.cvi"));
    // Both objects exist before the file does. The second must therefore take in what the first
    // has written since, or its own write would drop the Installation Name line.
    CIniFile first(path), second(path);
    EXPECT_FALSE(first.Exists());
    ASSERT_TRUE(first.WriteString(QStringLiteral("Options"), QStringLiteral("Installation Name"),
                                  QStringLiteral("Site")));
    ASSERT_TRUE(
        second.WriteString(QStringLiteral("Options"), QStringLiteral("Network Count"), QStringLiteral("2")));
    const QByteArray written = ReadWholeFile(path);
    EXPECT_EQ(written, QByteArray("[Options]\r\nInstallation Name=Site\r\nNetwork Count=2\r\n"));
    // A new file may hold passwords: only its owner reads it.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Written as it is, this value would end its line early and add an [Operator 0] section with
    // Administrator=1 to the file.
    EXPECT_FALSE(first.WriteString(QStringLiteral("Options"), QStringLiteral("Installation Name"),
                                   QStringLiteral("x\r\n[Operator 0]\r\nAdministrator=1")));
    // A line a=b=1 would not show where the key ends, so a key with an equals sign is refused as
    // well.
    EXPECT_FALSE(first.WriteString(QStringLiteral("Options"), QStringLiteral("a=b"), QStringLiteral("1")));
    EXPECT_EQ(ReadWholeFile(path), written);
    // The folder "missing" does not exist, so the file cannot be created and the write reports it
    // by returning false.
    EXPECT_FALSE(CIniFile(folder.File(QStringLiteral("missing/x.ini")))
                     .WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
}

TEST(IniFileTest, FileInTheWindowsCodePageStaysInItWhileItsLinesFit) {
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Operators.ini"));
    // The byte E9 followed by a line end is not valid UTF-8, which marks the file as one in the
    // code page.
    WriteWholeFile(path, QByteArray("[Operator 0]\r\nName=Jos\xe9\r\nPassword=x\r\n"));
    CIniFile ini(path);
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("Operator 0"), QStringLiteral("Password"), QStringLiteral("y")));
    // The euro sign is outside Latin-1 but has the byte 80 in Windows-1252, so this line still
    // fits and the file is not converted.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Operator 1"), QStringLiteral("Name"),
                                QString::fromUtf8("\xe2\x82\xac uro")));
    EXPECT_EQ(ReadWholeFile(path),
              QByteArray("[Operator 0]\r\nName=Jos\xe9\r\nPassword=y\r\n[Operator 1]\r\nName=\x80 uro\r\n"));
    // A text the code page cannot hold turns the whole file into UTF-8, which reads back the same.
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("Operator 2"), QStringLiteral("Name"), QString::fromUtf8("\xce\xa9")));
    // Lines that no call touched are converted too: the é of the first section goes from E9 to C3
    // A9 and the euro sign from 80 to E2 82 AC. A file with both encodings could not be read back
    // correctly.
    EXPECT_EQ(ReadWholeFile(path),
              QByteArray("[Operator 0]\r\nName=Jos\xc3\xa9\r\nPassword=y\r\n[Operator 1]\r\nName="
                         "\xe2\x82\xac uro\r\n[Operator 2]\r\nName=\xce\xa9\r\n"));
    EXPECT_EQ(CIniFile(path).GetString(QStringLiteral("Operator 0"), QStringLiteral("Name")),
              QString::fromUtf8("Jos\xc3\xa9"));
}
