// One download of lumetta-cli from start to summary: the auto-mode start,
// the progress loop, the cancel on Ctrl+C, and the exit code.
//
// Start: the request's option records become the process-wide records, the
// project's lock is taken (another run holding it ends this one at once
// with EXIT_PROJECT_LOCKED), job files of other names sharing the project
// folder are warned of, a file at the save path is deleted, the job path
// follows from the save path,
// and a new crawl session is started with one worker per configured thread
// (the engine's threads are created with SIGINT and SIGTERM blocked, so the
// signals reach the main thread only). The session resumes what an earlier
// run left (unless --restart), and "resuming N queued URLs" is printed
// when it took over queued URLs.
//
// The main thread then waits for the job to end, redrawing the progress
// display between waits. A job ends on its own in one of two ways: it
// finishes (the session writes the job file and the shortcut, then calls
// the finish handler; exit 0) or it got nothing (the session shows its
// end-of-job message; exit 1).
//
// Cancel (a signal, or InterruptSignal::request): as the progress display's
// Cancel does: hardPauseAll, deleteWorkers, the shortcut, the session
// thread ended, state 0, saveJobFile; the source folder is created first
// if nothing was downloaded into it yet, so the job file always has a
// place. Nothing downloaded is lost: finished files stay, and a transfer cut
// short leaves no partial file. A job that is already ending on its own when
// the signal comes is left to end. Exit 130.
//
// Why a job failed: when the root URL was given up because its server's
// certificate was refused or the proxy refused the credentials, a line
// after the end-of-job message says so (host and libcurl's reason, or
// "Proxy authentication failed") and the exit status is EXIT_CERTIFICATE or
// EXIT_PROXY_AUTH. A job that finished without the book it asked for exits
// with EXIT_OUTPUT; a book build cancelled by a signal counts as a cancel
// (EXIT_CANCELLED): the compiler is stopped and its files removed.
//
// Failed URLs: whatever the ending, the summary gives how many URLs were
// given up, and when there were any they are listed in failed.txt in the
// source folder (failed_urls_file.h); a failed.txt of an earlier run is
// removed when the run starts.
#pragma once

#include "cli/cli_arguments.h"
#include "cli/interrupt_signal.h"
#include "cli/terminal_progress.h"

#include <cstdio>

namespace lumetta::cli {

struct RunStreams {
    std::FILE* out = stdout; // progress and summary
    std::FILE* err = stderr; // messages and the audit prompt
    int in = 0;              // audit answers
};

// Runs `request`, whose URL and save path have passed validateRootUrl and
// validateSavePath and whose proxy password is in place. Returns the exit
// code (exit_status.h).
int runDownload(const CliRequest& request, ProgressStyle style, const RunStreams& streams,
                InterruptSignal& interrupt);

} // namespace lumetta::cli
