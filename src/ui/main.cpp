// lumetta: the desktop program.
#include "ui/string_table.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(lumetta::ui::uiText(u"APP_TITLE"));
    window.show();
    return app.exec();
}
