// The desktop program's compiled-in resources (resources/ui_resources.qrc:
// the string table, images, tutorial pages).
//
// They live in a static library, whose resource data the linker drops unless
// something registers it: every user of a resource path calls
// loadUiResources() first. Safe to call from any thread, any number of times.
#pragma once

namespace lumetta::ui {

void loadUiResources();

} // namespace lumetta::ui
