/*
 * Maps a command id and the frame's state to its enabled and checked flags, without keeping state
 * of its own.
 */
#include "ui/command_rules.h"

#include "ui/command_ids.h"

namespace lumetta::ui {

bool commandEnabled(int id, const FrameState& state) {
    switch (id) {
    // The work mode is locked together with the new-download command, so neither can be used while
    // a session is current.
    case cmd::ID_NEW_DOWNLOAD:
    case cmd::ID_WORK_MODE_LIST:
        return !state.hasCurrentSession;
    case cmd::ID_SESSION_REFRESH:
        return state.hasCurrentSession;
    case cmd::ID_VIEW_ANCHOR_BAR:
        return state.collectionMode;
    default:
        return true;
    }
}

bool commandChecked(int id, const FrameState& state) {
    switch (id) {
    case cmd::ID_VIEW_PROJECT_BAR:
        return state.projectBarVisible;
    case cmd::ID_VIEW_OUTPUT_BAR:
        return state.outputBarVisible;
    case cmd::ID_VIEW_ANCHOR_BAR:
        return state.collectionBarVisible;
    default:
        return false;
    }
}

} // namespace lumetta::ui
