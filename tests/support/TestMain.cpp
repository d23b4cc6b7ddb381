#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef CORVANE_TEST_SERVICES
void InstallTestServices();
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, desktop entries and file types written by the code under test land in a scratch
    // home of this run, never in the user's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
#ifdef CORVANE_TEST_SERVICES
    InstallTestServices();
#endif
    return RUN_ALL_TESTS();
}
