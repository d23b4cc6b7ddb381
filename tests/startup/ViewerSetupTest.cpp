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
    EXPECT_TRUE(InstallViewerFiles(program.Path(), viewer));
    EXPECT_TRUE(QFileInfo::exists(program.File(QStringLiteral("HTML/Lumetta.htm"))));
    EXPECT_TRUE(QFileInfo::exists(data.File(QStringLiteral("applications/lumetta.desktop"))));

    // Once the template is there nothing runs again, even with no viewer at hand.
    EXPECT_TRUE(InstallViewerFiles(program.Path(), program.File(QStringLiteral("no-such-viewer"))));
    qputenv("XDG_DATA_HOME", oldData);
}
