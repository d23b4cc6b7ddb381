// The main() of every test program: an offscreen application in a scratch home, the services a test
// starts with, and for corvane's layers the check of the program-wide state after each test.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef TEST_LAYER_STATE
#include "support/ProgramStateCheck.h"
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
#ifdef TEST_LAYER_STATE
    ProgramStateTable state;
    TEST_LAYER_STATE(state);
    InstallTestServices(std::move(state));
#endif
    return RUN_ALL_TESTS();
}
