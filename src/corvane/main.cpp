#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltor"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QMainWindow window;
    window.setObjectName(QStringLiteral("mainFrame"));
    window.setWindowTitle(QStringLiteral("Corvane"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
