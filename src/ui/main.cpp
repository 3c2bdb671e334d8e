// lumetta: the desktop program.
#include "platform/heap_settings.h"
#include "ui/desktop_program.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Called before QApplication is built, so the setting precedes that object's own allocations.
    lumetta::KeepLargeBlocksSeparate();
    QApplication app(argc, argv);
    return lumetta::ui::runDesktopProgram(app);
}
