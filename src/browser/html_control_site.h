// HtmlControlSite: the browser view's picking state beside the browser
// control. It keeps the highlight rectangle (body coordinates), whether
// there is a current element, whether the outline behaviour is attached to
// the shown document, and whether highlight drawing is suspended (while a
// navigation is under way). The outline itself is drawn by the page script;
// the site tells the control to show or hide it after every change.
//
// The outline shows only when the behaviour is attached, there is a current
// element, the rectangle is not empty and drawing is not suspended.
#pragma once

#include <QRect>

namespace lumetta::ui {

class WebBrowserControl;

class HtmlControlSite {
public:
    explicit HtmlControlSite(WebBrowserControl& control) : control_(control) {}

    // Stores the element (present or not) and its rectangle, then redraws.
    void setHighlight(bool element, const QRect& rectangle);
    void clearHighlight() { setHighlight(false, QRect()); }

    // Attaches the behaviour to the shown document; its current element is
    // the body, with an empty rectangle.
    void attachBehaviour();
    // Empties the rectangle and detaches the behaviour.
    void removeBehaviour();

    void setDrawingSuspended(bool suspended);

    bool hasBehaviour() const { return behaviour_; }
    bool hasCurrentElement() const { return currentElement_; }
    QRect highlightRectangle() const { return rectangle_; }
    bool drawingSuspended() const { return suspended_; }
    bool outlineShown() const { return outlineShown_; }

private:
    void paint();

    WebBrowserControl& control_;
    QRect rectangle_;
    bool currentElement_ = false;
    bool behaviour_ = false;
    bool suspended_ = false;
    bool outlineShown_ = false;
};

} // namespace lumetta::ui
