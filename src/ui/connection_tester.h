// The Test button of the new-download dialogs: the connection test of a
// URL with its progress bar.
//
// The test runs on a thread of its own while the dialog waits in a local
// event loop, so the window keeps painting (the user can only wait: the
// caller's Test button is disabled, and the dialog's other input is held
// by the caller). The bar shows the bytes received against the
// Content-Length (moving without an end when the length is unknown). Then
// "Connection Success" opens with the figures, or the failure's message is
// shown.
#pragma once

#include "http/connection_test.h"

#include <string>

class QAbstractButton;
class QProgressBar;
class QWidget;

namespace lumetta::ui {

// Shows `bar`, disables `testButton`, tests `url` (already checked and
// normalised), hides the bar, enables the button again, and shows the result
// dialog or the message of the failure. Returns the test's result. The
// result dialog is skipped when `showResult` is false (tests).
int32_t runConnectionTest(QWidget* dialog, QProgressBar* bar, QAbstractButton* testButton,
                          const std::string& url, ConnectResult& result, bool showResult = true);

} // namespace lumetta::ui
