// The first start installs the page template through the viewer.
#include "application/ViewerSetup.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ViewerSetupTest, FirstStartInstallsThePageTemplateThroughTheViewer) {
    TempFolder program;
    TempFolder data;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.Path().toLocal8Bit());

    EXPECT_FALSE(InstallViewerFiles(program.Path(), program.File(QStringLiteral("no-such-viewer"))));
    EXPECT_FALSE(QFileInfo::exists(program.File(QStringLiteral("HTML/Lumetta.htm"))));

    const QString viewer = QStringLiteral(CORVANE_BINARY_DIR "/lumetta");
    ASSERT_TRUE(QFileInfo(viewer).isExecutable());
    // As from a terminal with no display: the viewer must not need a window for this.
    const QByteArray oldPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    EXPECT_TRUE(InstallViewerFiles(program.Path(), viewer));
    qputenv("QT_QPA_PLATFORM", oldPlatform);
    if (!oldDisplay.isEmpty())
        qputenv("DISPLAY", oldDisplay);
    EXPECT_TRUE(QFileInfo::exists(program.File(QStringLiteral("HTML/Lumetta.htm"))));
    EXPECT_TRUE(QFileInfo::exists(data.File(QStringLiteral("applications/lumetta.desktop"))));

    // Once the template is there nothing runs again, even with no viewer at hand.
    EXPECT_TRUE(InstallViewerFiles(program.Path(), program.File(QStringLiteral("no-such-viewer"))));
    qputenv("XDG_DATA_HOME", oldData);
}
