// The desktop program's whole job, from the start of the download to the
// book handed to the desktop (or, without a book, the end of the session),
// on a site the caller serves: the time the user waits with the window
// showing the progress grid. Run it on the same site as lumetta-cli to see
// what the window costs.
//
//   lumetta_desktop_job_bench URL SAVE_FOLDER [chm|text|both|none]   (chm by default)
//
// It uses a HOME of its own under SAVE_FOLDER, so no options of the user
// are read or changed. Under Xvfb (QT_QPA_PLATFORM=xcb) the window is
// drawn as on a desktop; with QT_QPA_PLATFORM=offscreen it is drawn
// off screen.
#include "job/options_store.h"
#include "job/profile_memory.h"
#include "ui/main_frame.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL SAVE_FOLDER [chm|text|both|none]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const QString save = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const std::string outputs = argc < 4 ? "chm" : argv[3];
    const int32_t output = (outputs == "chm" || outputs == "both" ? lumetta::OUTPUT_CHM : 0) |
                           (outputs == "text" || outputs == "both" ? lumetta::OUTPUT_TEXT : 0);
    QDir().mkpath(save + "/home");
    qputenv("HOME", (save + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (save + "/home/config").toUtf8());
    qputenv("XDG_DATA_HOME", (save + "/home/data").toUtf8());
    QApplication app(argc, argv);

    using namespace lumetta;
    OptionsStore& store = OptionsStore::instance();
    store.loadDefaults();
    store.downloadOptions()->DOWN_MODE = DOWN_MODE_SAME_HOST;
    store.systemOptions()->DOWN_MODE = output;
    store.systemOptions()->USE_WARZARD = 0;
    MemoryProfile profile;
    ui::MainFrame frame(*store.downloadOptions(), *store.systemOptions(), profile);
    frame.setOpener([](const QString&) {});
    frame.show();

    const std::string jobPath = (save + "/bench/bench_WEB_SRC/bench.job").toStdString();
    const auto start = std::chrono::steady_clock::now();
    if (!frame.startAutoDownload(url, jobPath)) {
        std::fprintf(stderr, "the download did not start\n");
        return 1;
    }
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (frame.sessions().current() == nullptr) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf("desktop job: %.2f s\n", took.count());
            app.quit();
        }
    });
    watch.start(5);
    return app.exec();
}
