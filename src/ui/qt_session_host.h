// The desktop program's side of the engine's SessionHost.
//
// Every call comes from an engine thread (a session's or a worker's) and is
// run on the user-interface thread through the frame's SentCallGate, so the
// engine thread waits until the window has handled it, as the engine
// expects. While the user-interface thread itself waits for engine threads
// (a stop, a cancel, the close of the program) the gate drops calls: a
// question is then not asked (the audit list stays as it is, the countdown
// counts as cancelled), a conversion is not run and a message not shown.
//
// What the calls show is the business of the DesktopWindows given to the
// host (the main frame); tests give their own.
#pragma once

#include "engine/session_host.h"

#include <functional>
#include <string>
#include <vector>

namespace lumetta::ui {

class SentCallGate;

// The windows the engine's requests open; all members run on the
// user-interface thread.
class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    virtual void showMessage(const std::string& text, MessageIcon icon) = 0;
    virtual void auditPages(std::vector<std::string>& pageLinks) = 0;
    // Runs the conversion log on the job (the EPUB book when `epub`), then
    // clears the progress grid.
    virtual void convertSession(const std::string& jobPath, bool epub) = 0;
    virtual void removeSessionItem(TWebSession& session) = 0;
    virtual void openWithDesktop(const std::string& path) = 0;
    virtual bool countdown(int32_t seconds) = 0;
    virtual void beep() = 0;
};

class QtSessionHost : public SessionHost {
public:
    // `grid` may be set later, before the first session starts.
    QtSessionHost(SentCallGate& gate, DesktopWindows& windows, ProgressGrid* grid = nullptr);

    ProgressGrid* progressGrid() override { return grid_; }
    void setProgressGrid(ProgressGrid* grid) { grid_ = grid; }
    void showMessage(std::string_view text, MessageIcon icon) override;
    void auditPages(std::vector<std::string>& pageLinks) override;
    void sessionConvert(std::string_view jobPath) override;
    void sessionConvertEpub(std::string_view jobPath) override;
    void removeFromTree(TWebSession& session) override;
    void shellOpen(std::string_view path) override;
    bool countdown(int32_t seconds) override;
    void beep() override;
    bool requestPowerOff() override;

    // What asks the system to power off; by default "systemctl poweroff".
    void setPowerOff(std::function<bool()> powerOff) { powerOff_ = std::move(powerOff); }

private:
    SentCallGate& gate_;
    DesktopWindows& windows_;
    ProgressGrid* grid_;
    std::function<bool()> powerOff_;
};

} // namespace lumetta::ui
