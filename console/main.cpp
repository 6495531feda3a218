#include <QApplication>

#include "console/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    kyr::MainWindow window(kyr::MainWindow::DefaultSettingsPath());
    window.show();
    return QApplication::exec();
}
