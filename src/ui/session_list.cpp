#include "ui/session_list.h"

namespace lumetta::ui {

void SessionList::setCurrent(DesktopSession* session) {
    if (session == current_) {
        return;
    }
    current_ = session;
    emit currentChanged(session);
}

DesktopSession& SessionList::add(std::unique_ptr<DesktopSession> session) {
    sessions_.push_back(std::move(session));
    return *sessions_.back();
}

DesktopSession* SessionList::find(const TWebSession* session) const {
    for (const auto& owned : sessions_) {
        if (&owned->session() == session) {
            return owned.get();
        }
    }
    return nullptr;
}

void SessionList::clear() {
    setCurrent(nullptr);
    for (auto& session : sessions_) {
        session->stopAndRelease();
    }
    sessions_.clear();
}

bool SessionList::anyWorking() const {
    for (const auto& session : sessions_) {
        if (!session->idle()) {
            return true;
        }
    }
    return false;
}

} // namespace lumetta::ui
