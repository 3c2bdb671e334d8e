// Which URLs a caught element contributes to the collection, by catch type:
//
//   0  text only: no links
//   1  all links: anchors, images and style sheets
//   2  page links: anchors and style sheets
//   3  source links: images and frames
//
// The element itself counts only as an anchor (types 1, 2; its href is
// taken as it is) or as an image (types 1, 3). Its descendants, in document
// order: anchors (types 1, 2) lose every "about:blank" and are skipped when
// they begin with "mailto:" or contain "javascript:"; images (types 1, 3)
// and frames or inline frames (type 3 only) give their src in lower case
// without "about:blank"; link elements whose rel, lower-cased, is exactly
// "stylesheet" (types 1, 2) give their href without "about:blank". Empty
// values are skipped; repeated ones are kept.
#pragma once

#include "browser/element_snapshot.h"

#include <string>
#include <vector>

namespace lumetta::ui {

// The catch types of the element context menu.
enum CatchType : int {
    CATCH_TEXT_ONLY = 0,
    CATCH_ALL_LINKS = 1,
    CATCH_PAGE_LINKS = 2,
    CATCH_SOURCE_LINKS = 3,
};

// Appends the links of `element` for catch type `type` to `links`. Returns
// true for type 0 (the element is recorded without links), otherwise
// whether `links` is non-empty afterwards. Any other type gathers nothing.
bool GatherLinks(const ElementSnapshot& element, int type, std::vector<std::string>& links);

} // namespace lumetta::ui
