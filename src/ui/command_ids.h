// The desktop program's command ids: menu items, toolbar buttons, keys.
//
// The numbers are the commands' own (they key their texts in the string
// table too).
#pragma once

namespace lumetta::ui::cmd {

// Start menu, toolbar.
inline constexpr int ID_NEW_DOWNLOAD = 57600;
inline constexpr int ID_RECENT_DOWNLOAD = 32775;
inline constexpr int ID_APP_EXIT = 57665;
// Options menu, toolbar.
inline constexpr int ID_GENERAL_OPTIONS = 32772;
inline constexpr int ID_DOWNLOAD_OPTIONS = 32773;
// View menu.
inline constexpr int ID_VIEW_PROJECT_BAR = 129;
inline constexpr int ID_VIEW_OUTPUT_BAR = 32774;
inline constexpr int ID_VIEW_ANCHOR_BAR = 32786;
// Browser menu.
inline constexpr int ID_BROWSER_BACK = 32787;
inline constexpr int ID_BROWSER_FORWARD = 32788;
inline constexpr int ID_BROWSER_STOP = 32778;
inline constexpr int ID_BROWSER_REFRESH = 32779;
inline constexpr int ID_BROWSER_HOME = 32789;
inline constexpr int ID_BROWSER_SEARCH = 32790;
// Help menu.
inline constexpr int ID_HELP_TOPICS = 32804;
inline constexpr int ID_HELP_TUTORIAL = 32801;
inline constexpr int ID_CHECK_UPDATES = 32799;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_HELP = 57670;
// Toolbar only.
inline constexpr int ID_ONLINE_TUTORIAL = 117;
inline constexpr int ID_SESSION_REFRESH = 32794;
// Keys only.
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_COLLECTION_CUT = 119;
// Keys that nothing handles: they do nothing.
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
// The progress grid's context menu (menu 179).
inline constexpr int ID_PAUSE_DOWNLOAD = 32784;
inline constexpr int ID_RESUME_DOWNLOAD = 32783;
inline constexpr int ID_STOP_DOWNLOAD = 32781;

// Controls the frame creates.
inline constexpr int ID_PROJECT_BAR = 103;
inline constexpr int ID_OUTPUT_BAR = 104;
inline constexpr int ID_COLLECTION_BAR = 118;
inline constexpr int ID_WORK_MODE_LIST = 1100;
inline constexpr int ID_PAD_FRAME = 59648;

} // namespace lumetta::ui::cmd
