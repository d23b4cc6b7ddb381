#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltor"));
    QApplication::setApplicationName(QStringLiteral("Lumetta"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lumetta"));
    window.show();
    return app.exec();
}
