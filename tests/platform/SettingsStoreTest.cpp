// The user's settings store: values keep their type through the file, the REGEDIT4 export, and an
// import that takes only values under the program's own key.
#include "platform/SettingsStore.h"
#include "SampleFiles.h"
#include "support/Files.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Exercises CSettingsStore against real files: values go in by section and name, come back through
// a second store on other files, and pass out and in again as REGEDIT4 text. Each test works in
// its own TempFolder, so no settings carry over from one test to the next. Reads pass a fallback
// that differs from the expected value wherever a missing entry could otherwise look like a
// correct one. The last test looks at the permission bits on disk instead of the values.
TEST(SettingsStoreTest, ValuesKeepTheirTypeThroughTheFile) {
    TempFolder folder;
    {
        // The first store lives in its own block, so it is gone before its file is copied and the
        // second store opened.
        CSettingsStore store(folder.File(QStringLiteral("a.registry")));
        store.WriteString(QStringLiteral("Options"), QStringLiteral("Default Location of Backups"),
                          QStringLiteral("C:\\Data"));
        // Digits stored as text: "10" must stay a string, which is checked below by asking for it
        // as an int and getting the fallback 7 instead of 10.
        store.WriteString(QStringLiteral("Setup"), QStringLiteral("Event start search date"),
                          QStringLiteral("10"));
        store.WriteInt(QStringLiteral("Setup"), QStringLiteral("Selected events"), 10);
        store.WriteInt(QStringLiteral("Setup"), QStringLiteral("The number of the modem selected"), -1);
        // The value holds quotes, a line break and a second line shaped like an entry of its own.
        // If it reached the file unescaped, reading back would cut the first value short and find
        // an "Installation 2" that was never written.
        store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation 1"),
                          QStringLiteral("/a \"b\"\n\"Installation 2\"=\"/etc\""));
        // The copy below takes the bytes on disk, so the values must have been written out by now.
        ASSERT_TRUE(store.Sync());
    }
    // A copy under another name is read from disk, not from the first store's cache.
    WriteWholeFile(folder.File(QStringLiteral("b.registry")),
                   ReadWholeFile(folder.File(QStringLiteral("a.registry"))));
    CSettingsStore store(folder.File(QStringLiteral("b.registry")));

    EXPECT_EQ(store.GetString(QStringLiteral("Options"), QStringLiteral("Default Location of Backups")),
              QStringLiteral("C:\\Data"));
    EXPECT_EQ(store.GetInt(QStringLiteral("Setup"), QStringLiteral("Selected events"), 0), 10);
    // The fallback is 0, so -1 can come only from the file and shows that the sign survives.
    EXPECT_EQ(store.GetInt(QStringLiteral("Setup"), QStringLiteral("The number of the modem selected"), 0),
              -1);
    EXPECT_EQ(store.GetString(QStringLiteral("Installations"), QStringLiteral("Installation 1")),
              QStringLiteral("/a \"b\"\n\"Installation 2\"=\"/etc\""));
    // The fallback "-" must come back, which proves that the embedded second line did not turn
    // into an entry.
    EXPECT_EQ(store.GetString(QStringLiteral("Installations"), QStringLiteral("Installation 2"),
                              QStringLiteral("-")),
              QStringLiteral("-"));
    // A value of the other type reads as missing.
    EXPECT_EQ(store.GetInt(QStringLiteral("Setup"), QStringLiteral("Event start search date"), 7), 7);
    // The same rule the other way round: the int 10 is not converted to the text "10".
    EXPECT_EQ(
        store.GetString(QStringLiteral("Setup"), QStringLiteral("Selected events"), QStringLiteral("-")),
        QStringLiteral("-"));
    EXPECT_EQ(store.GetInt(QStringLiteral("Setup"), QStringLiteral("Missing"), 3), 3);
}

TEST(SettingsStoreTest, ExportsTheKeyAsRegedit4) {
    TempFolder folder;
    CSettingsStore store(folder.File(QStringLiteral("s.registry")));
    WriteSampleSettings(store);
    const QString reg = folder.File(QStringLiteral("RegistyBackup.reg"));
    ASSERT_TRUE(store.ExportRegFile(reg));
    // The backslash of C:\Data is doubled in the file and doubled again by the C++ literal.
    // Numbers are eight lower-case hex digits of the 32-bit pattern, so -1 is ffffffff and 10 is
    // 0000000a. A blank line parts two keys, none follows the last, and lines end in CR LF. The
    // comparison covers the whole file, so the order of keys and names counts too.
    EXPECT_EQ(ReadWholeFile(reg), QByteArray("REGEDIT4\r\n"
                                             "[HKEY_CURRENT_USER\\Software\\Veltor\\Corvane\\Options]\r\n"
                                             "\"Default Location of Backups\"=\"C:\\\\Data\"\r\n"
                                             "\r\n"
                                             "[HKEY_CURRENT_USER\\Software\\Veltor\\Corvane\\Setup]\r\n"
                                             "\"Monitored events\"=dword:ffffffff\r\n"
                                             "\"Selected events\"=dword:0000000a\r\n"));

    // A new store on another file, so what it returns can have come only through the import.
    CSettingsStore restored(folder.File(QStringLiteral("r.registry")));
    // Starting at -1 lets the 0 below show that the import set the count itself.
    int refused = -1;
    ASSERT_TRUE(restored.ImportRegFile(reg, &refused));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(restored.GetString(QStringLiteral("Options"), QStringLiteral("Default Location of Backups")),
              QStringLiteral("C:\\Data"));
    EXPECT_EQ(restored.GetInt(QStringLiteral("Setup"), QStringLiteral("Selected events"), 0), 10);
    // dword:ffffffff must come back as -1, so the pattern is read as a signed 32-bit number.
    EXPECT_EQ(restored.GetInt(QStringLiteral("Setup"), QStringLiteral("Monitored events"), 0), -1);
}

TEST(SettingsStoreTest, ImportTakesOnlyValuesUnderTheProgramsKey) {
    TempFolder folder;
    const QString reg = folder.File(QStringLiteral("in.reg"));
    // Three values may enter: the two plain ones under the lower-case setup key, and "Top"
    // directly under the program's key. Refused are the hex value, the unnamed "@" value, and the
    // four "Evil" values: under CorvaneX, which merely begins like the program's key, under
    // HKEY_LOCAL_MACHINE, under another program's key, and under a key marked for deletion with
    // "[-". That makes 2 + 4 = 6.
    WriteWholeFile(reg, "REGEDIT4\r\n\r\n"
                        "[hkey_current_user\\software\\veltor\\corvane\\setup]\r\n"
                        "\"selected events\"=dword:00000003\r\n"
                        "\"Event start search date\"=\"02/03/2004\"\r\n"
                        "\"Blob\"=hex:01,02\r\n"
                        "@=\"default\"\r\n"
                        "\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Veltor\\CorvaneX]\r\n"
                        "\"Evil\"=\"1\"\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Veltor\\Corvane\\Setup]\r\n"
                        "\"Evil\"=\"2\"\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                        "\"Evil\"=dword:00000001\r\n"
                        "[-HKEY_CURRENT_USER\\Software\\Veltor\\Corvane\\Options]\r\n"
                        "\"Evil\"=\"3\"\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Veltor\\Corvane]\r\n"
                        "\"Top\"=\"kept\"\r\n");
    CSettingsStore store(folder.File(QStringLiteral("s.registry")));
    // The name is already stored with a capital S and the value 0, so the import of "selected
    // events" has an entry to find and a value to change.
    store.WriteInt(QStringLiteral("Setup"), QStringLiteral("Selected events"), 0);

    int refused = 0;
    // Refused values do not make the import fail; they are counted, and the rest is still taken.
    ASSERT_TRUE(store.ImportRegFile(reg, &refused));
    EXPECT_EQ(refused, 6);
    // Registry names ignore case: the value lands on the spelling already there.
    EXPECT_EQ(store.GetInt(QStringLiteral("Setup"), QStringLiteral("Selected events"), -1), 3);
    EXPECT_EQ(store.GetString(QStringLiteral("Setup"), QStringLiteral("Event start search date")),
              QStringLiteral("02/03/2004"));
    // A value directly under the program's key is read with a null section name.
    EXPECT_EQ(store.GetString(QString(), QStringLiteral("Top")), QStringLiteral("kept"));
    // Searching the raw bytes finds a refused name or value under whatever section it might have
    // been stored.
    const QByteArray written = ReadWholeFile(store.FileName());
    EXPECT_FALSE(written.contains("Evil")) << written.constData();
    EXPECT_FALSE(written.contains("Blob"));
    EXPECT_FALSE(written.contains("default"));

    // The first line must name the REGEDIT4 format; another header fails the import, as does a
    // file that does not exist. The refused count may be left out of the call.
    WriteWholeFile(folder.File(QStringLiteral("bad.reg")), "Windows Registry Editor Version 5.00\r\n[x]\r\n");
    EXPECT_FALSE(store.ImportRegFile(folder.File(QStringLiteral("bad.reg"))));
    EXPECT_FALSE(store.ImportRegFile(folder.File(QStringLiteral("missing.reg"))));
}

// The settings hold the dialling settings and the installations' paths: the file and the folder
// made for it are the user's alone, whatever the umask.
TEST(SettingsStoreTest, TheFileAndItsNewFolderAreTheUsersAloneUnderAnyUmask) {
    TempFolder folder;
    // The Veltor folder does not exist yet, so the store has to make it and choose its mode.
    const QString file = folder.File(QStringLiteral("Veltor/Corvane.registry"));
    // With a umask of 0 the system takes no permission bits away, so the modes seen below are the
    // ones the store asked for. The umask belongs to the whole process and has to be put back.
    const mode_t mask = ::umask(0);
    // The result is kept and asserted after the umask is restored, because a failing ASSERT
    // returns at once and would leave later tests running with umask 0.
    bool synced = false;
    {
        CSettingsStore store(file);
        store.WriteString(QStringLiteral("Options"), QStringLiteral("Modem Init"), QStringLiteral("ATZ"));
        synced = store.Sync();
    }
    ::umask(mask);
    ASSERT_TRUE(synced);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits, so none
    // of those may be set beyond read and write for the owner.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
    ASSERT_EQ(::stat(QFile::encodeName(folder.File(QStringLiteral("Veltor"))).constData(), &info), 0);
    // The owner also needs the execute bit on a folder to reach the files in it.
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
}
