#include <QApplication>
#include <gtest/gtest.h>

#ifdef CORVANE_TEST_SERVICES
void InstallTestServices();
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
#ifdef CORVANE_TEST_SERVICES
    InstallTestServices();
#endif
    return RUN_ALL_TESTS();
}
