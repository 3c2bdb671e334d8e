// What the workspace tree shows about a session when the mouse rests on its
// item, and the label of that item.
#pragma once

#include <QString>

namespace lumetta {
class TWebSession;
}

namespace lumetta::ui {

// "Name:<job file name less its last extension>\nURL:<root URL, or "No Root
// URL">\nDownLoad File:<URLs handed to workers>\nAll Page:<entries ever
// queued as pages>\nAll Source:<entries ever queued as resources>\n".
// Reads the session's counters as they are now; the queue counts are written
// by the session thread, so a tip taken while it runs may lag by a URL.
QString sessionTip(const TWebSession& session);

// The label of a session in the tree: its job file name before the first ".".
QString projectNameOf(const TWebSession& session);

} // namespace lumetta::ui
