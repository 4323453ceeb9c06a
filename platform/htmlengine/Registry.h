// The views the exported functions reach by window handle or instance handle. Callers keep the
// returned pointer while they call into the view, so a view whose window is destroyed by a host
// callback lives until that call returns.
#pragma once

#include "platform/htmlengine/View.h"

#include <memory>

namespace hl {

// The view of a window; with create, one is made for a live window that has none.
std::shared_ptr<View> windowView(HWND hwnd, bool create);
void removeWindowView(HWND hwnd);

HTMLITE addLiteView();
std::shared_ptr<View> liteView(HTMLITE instance);
bool removeLiteView(HTMLITE instance);

} // namespace hl
