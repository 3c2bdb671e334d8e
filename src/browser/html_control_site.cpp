/*
 * Decides when the page outline is visible: the setters store their part of the state and call
 * paint, which alone talks to the control.
 */
#include "browser/html_control_site.h"

#include "browser/web_browser_control.h"

namespace lumetta::ui {

void HtmlControlSite::setHighlight(bool element, const QRect& rectangle) {
    currentElement_ = element;
    rectangle_ = rectangle;
    paint();
}

void HtmlControlSite::attachBehaviour() {
    if (behaviour_) {
        removeBehaviour();
    }
    behaviour_ = true;
    // The empty rectangle keeps the outline hidden until setHighlight brings a real one.
    setHighlight(true, QRect());
}

void HtmlControlSite::removeBehaviour() {
    rectangle_ = QRect();
    behaviour_ = false;
    paint();
}

void HtmlControlSite::setDrawingSuspended(bool suspended) {
    suspended_ = suspended;
    paint();
}

void HtmlControlSite::paint() {
    const bool show = behaviour_ && currentElement_ && !rectangle_.isEmpty() && !suspended_;
    // Shown again even when already visible, because the rectangle may have moved.
    if (show) {
        outlineShown_ = true;
        control_.showOutline(rectangle_);
        return;
    }
    // Hiding what is not shown would only make the page report the element
    // under the mouse again.
    if (outlineShown_) {
        outlineShown_ = false;
        control_.hideOutline();
    }
}

} // namespace lumetta::ui
