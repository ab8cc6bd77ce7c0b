#include "testing/x_keyboard.hpp"

#include <dlfcn.h>

#include <type_traits>

#include <thread>

namespace testing_support {

namespace {

// The few X types used here, as the X libraries define them.
using XDisplay = void;
using XWindow = unsigned long;
using XKeySym = unsigned long;

constexpr XKeySym kReturn = 0xff0d;
constexpr XKeySym kShiftLeft = 0xffe1;

struct XCalls {
  XDisplay* (*open_display)(const char*) = nullptr;
  int (*close_display)(XDisplay*) = nullptr;
  XWindow (*root_window)(XDisplay*) = nullptr;
  int (*default_screen)(XDisplay*) = nullptr;
  int (*display_width)(XDisplay*, int) = nullptr;
  int (*display_height)(XDisplay*, int) = nullptr;
  int (*query_tree)(XDisplay*, XWindow, XWindow*, XWindow*, XWindow**, unsigned*) = nullptr;
  int (*fetch_name)(XDisplay*, XWindow, char**) = nullptr;
  int (*free)(void*) = nullptr;
  unsigned char (*keysym_to_keycode)(XDisplay*, XKeySym) = nullptr;
  XKeySym (*keycode_to_keysym)(XDisplay*, unsigned char, int) = nullptr;
  int (*sync)(XDisplay*, int) = nullptr;
  int (*fake_key)(XDisplay*, unsigned, int, unsigned long) = nullptr;
  int (*fake_motion)(XDisplay*, int, int, int, unsigned long) = nullptr;
  using ErrorHandler = int (*)(XDisplay*, void*);
  ErrorHandler (*set_error_handler)(ErrorHandler) = nullptr;

  // Loads both libraries; false when either or any call is missing.
  bool load() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11 || !xtst) return false;
    bool all = true;
    auto take = [&all](void* library, const char* name, auto& call) {
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
      all = all && call;
    };
    take(x11, "XOpenDisplay", open_display);
    take(x11, "XCloseDisplay", close_display);
    take(x11, "XDefaultRootWindow", root_window);
    take(x11, "XDefaultScreen", default_screen);
    take(x11, "XDisplayWidth", display_width);
    take(x11, "XDisplayHeight", display_height);
    take(x11, "XQueryTree", query_tree);
    take(x11, "XFetchName", fetch_name);
    take(x11, "XFree", free);
    take(x11, "XKeysymToKeycode", keysym_to_keycode);
    take(x11, "XKeycodeToKeysym", keycode_to_keysym);
    take(x11, "XSync", sync);
    take(x11, "XSetErrorHandler", set_error_handler);
    take(xtst, "XTestFakeKeyEvent", fake_key);
    take(xtst, "XTestFakeMotionEvent", fake_motion);
    return all;
  }
};

// True when a window titled `title` is among the root's children or theirs
// (with no window manager, GTK's top-level windows are the root's children).
bool shows_window(const XCalls& x, XDisplay* display, XWindow window, const std::string& title, int depth) {
  char* name = nullptr;
  if (x.fetch_name(display, window, &name) && name) {
    const bool found = title == name;
    x.free(name);
    if (found) return true;
  }
  if (depth == 0) return false;
  XWindow root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!x.query_tree(display, window, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) found = shows_window(x, display, children[i], title, depth - 1);
  if (children) x.free(children);
  return found;
}

void press_key(const XCalls& x, XDisplay* display, XKeySym symbol) {
  const unsigned char code = x.keysym_to_keycode(display, symbol);
  // An upper-case letter or a symbol such as "_" sits on its key's shifted level.
  const bool shifted = x.keycode_to_keysym(display, code, 0) != symbol;
  const unsigned shift = x.keysym_to_keycode(display, kShiftLeft);
  if (shifted) x.fake_key(display, shift, 1, 0);
  x.fake_key(display, code, 1, 0);
  x.fake_key(display, code, 0, 0);
  if (shifted) x.fake_key(display, shift, 0, 0);
  x.sync(display, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

}  // namespace

bool type_into_window(const std::string& title, const std::string& text, std::chrono::milliseconds patience) {
  XCalls x;
  if (!x.load()) return false;
  // A window can go between listing the tree and asking its name (GTK's
  // short-lived windows do): Xlib's own handler would end this process on
  // that error, in the middle of the test program. It is only skipped.
  x.set_error_handler([](XDisplay*, void*) { return 0; });
  XDisplay* display = x.open_display(nullptr);
  if (!display) return false;
  const auto until = std::chrono::steady_clock::now() + patience;
  bool shown = false;
  while (!(shown = shows_window(x, display, x.root_window(display), title, 2)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (shown) {
    // The window is named before it is mapped and has read its folder.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int screen = x.default_screen(display);
    x.fake_motion(display, screen, x.display_width(display, screen) / 2, x.display_height(display, screen) / 2, 0);
    x.sync(display, 0);
    for (unsigned char c : text) press_key(x, display, c);  // Latin-1 key symbols are their own codes
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    press_key(x, display, kReturn);
  }
  x.close_display(display);
  return shown;
}

}  // namespace testing_support
