/*
 * Compares new HTML with the elements a page holds, and appends elements with their back pointer
 * set.
 */
#include "browser/collected_page.h"

#include <algorithm>

namespace lumetta::ui {

// Empty `html` is contained in any string, so it overlaps as soon as the page holds one element.
bool CollectedPage::overlapsCaught(std::string_view html) const {
    return std::any_of(elements.begin(), elements.end(), [html](const auto& element) {
        const std::string_view caught = element->html;
        return caught.find(html) != std::string_view::npos ||
               html.find(caught) != std::string_view::npos;
    });
}

CollectedElement& CollectedPage::appendElement(std::unique_ptr<CollectedElement> element) {
    element->page = this;
    elements.push_back(std::move(element));
    return *elements.back();
}

} // namespace lumetta::ui
