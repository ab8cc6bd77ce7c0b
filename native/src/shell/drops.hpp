#pragma once
// Files dropped on the desktop window. The web view's drag signals are taken
// over for drags that carry files from outside the page: WebKit then never
// sees them (so it never opens a dropped file in place of the page), every
// dropped file is registered as picked before the page hears of the drop, and
// the page is told of the drag through window.__wendrosilDrag.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace app_state {
class AppState;
}

namespace shell {

// The paths of a text/uri-list, in order: each file URI decoded to the bytes
// of its path; comment lines, other URIs and URIs that don't decode are left out.
std::vector<std::string> paths_of_uri_list(std::string_view uri_list);

// The script that hands the page one drag event: "enter", "over" or "leave".
std::string drag_event_script(std::string_view type);

// Registers a drop's files and answers the script that tells the page of it:
// the paths kept and, when some were left out because their names aren't
// text, the sentence that says so.
std::string take_drop(app_state::AppState& app, std::string_view uri_list);

// Takes over the view's drags of files from outside the page; `to_page` runs
// a script in the page.
void connect_drops(WebKitWebView* view, app_state::AppState& app, std::function<void(const std::string&)> to_page);

}  // namespace shell
