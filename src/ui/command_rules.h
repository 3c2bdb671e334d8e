// When the main frame's commands are enabled and checked.
//
// The rules depend only on the state below, so they are one function each,
// applied to every action whenever the program is idle.
#pragma once

namespace lumetta::ui {

struct FrameState {
    bool hasCurrentSession = false;
    bool collectionMode = false; // APP_WORK_MODE 0
    bool projectBarVisible = false;
    bool outputBarVisible = false;
    bool collectionBarVisible = false;
};

// Whether command `id` is enabled; a command without a rule always is.
bool commandEnabled(int id, const FrameState& state);

// Whether command `id` shows a check mark; false for commands that never do.
bool commandChecked(int id, const FrameState& state);

} // namespace lumetta::ui
