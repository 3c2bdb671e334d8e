// lumetta: the desktop program.
#include "ui/desktop_program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return lumetta::ui::runDesktopProgram(app);
}
