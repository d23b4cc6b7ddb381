// The desktop entry and MIME type of installation files. The desktop runs the entry's command line
// when an installation file is opened, so nobody but the user may change it, whatever the umask.
#include "application/ShellRegistration.h"
#include "support/Files.h"
#include "support/ScopedState.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(ShellRegistrationTest, TheEntryAndTheFoldersMadeForItAreTheUsersAlone) {
    const struct {
        mode_t umask;
        bool openedEarlier; // an earlier start left the files, same content, writable by others
    } cases[] = {{0, false}, {077, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask << " earlier " << c.openedEarlier);
        TempFolder home;
        const QString data = home.File(QStringLiteral("share"));
        CScopedEnv dataHome("XDG_DATA_HOME", data.toUtf8());
        // No MIME database tool: it would still be writing there when the folder goes.
        CScopedEnv path("PATH", home.File(QStringLiteral("bin")).toUtf8());
        bool registered = false;
        {
            CScopedUmask mask(c.umask);
            registered = RegisterShellFileTypes(QStringLiteral("/opt/corvane/corvane"));
            if (c.openedEarlier) {
                for (const QString& file : {DesktopEntryPath(), MimePackagePath()})
                    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
                registered = RegisterShellFileTypes(QStringLiteral("/opt/corvane/corvane")) && registered;
            }
        }
        EXPECT_TRUE(registered);
        ASSERT_TRUE(DesktopEntryPath().startsWith(data));
        for (const char* folder : {"", "/applications", "/mime", "/mime/packages"})
            EXPECT_EQ(FileMode(data + QLatin1String(folder)), mode_t(0700)) << folder;
        for (const QString& file : {DesktopEntryPath(), MimePackagePath()})
            EXPECT_EQ(FileMode(file), mode_t(0600)) << file.toStdString();
    }
}
