// Where lumetta-cli takes the option values that the command line does not
// set. Every default the front end uses comes from here.
#pragma once

#include "job/download_options.h"
#include "job/system_options.h"

namespace lumetta::cli {

struct StartingOptions {
    DownloadOptions download;
    SystemOptions system;
};

// The option records a run starts from, before the command line changes
// them. Today these are the records' own defaults; once the settings store
// exists, this is where the stored settings are read. Whatever the source,
// the run is in auto mode, never shuts the computer down, and starts with
// no URL phrase (the phrase is never stored).
StartingOptions loadStartingOptions();

} // namespace lumetta::cli
