#include "cli/starting_options.h"

namespace lumetta::cli {

StartingOptions loadStartingOptions() {
    StartingOptions options;
    options.system.APP_WORK_MODE = 1;
    options.system.MACHINE_SHUTDOWN = 0;
    options.download.URL_PHRASE.clear();
    return options;
}

} // namespace lumetta::cli
