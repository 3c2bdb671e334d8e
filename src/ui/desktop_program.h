// The desktop program's start-up and exit.
//
// Start-up: the option records (PRIVATECONFIG, then SYSCONFIG) and the
// download history are loaded from the user's files, the main frame is
// created, placed and shown, and what could not be read is told in message
// boxes. Exit, after the frame has closed its sessions: the history is
// saved, then the download options, then the system options.
#pragma once

class QApplication;

namespace lumetta::ui {

// Runs the program in `app` until its main window closes; the exit code.
int runDesktopProgram(QApplication& app);

} // namespace lumetta::ui
