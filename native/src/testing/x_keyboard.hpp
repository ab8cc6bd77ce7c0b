#pragma once
// A keyboard for the virtual display: types into a window of another program
// the way a user does, through the X server's test extension, so that the
// program gets real key events (GTK handles events it makes up for itself
// differently). The X libraries are loaded when it is used: the test program
// links none of them, and their headers' macros would clash with our names.
#include <chrono>
#include <string>

namespace testing_support {

// Waits (up to `patience`) for a top-level window titled `title` on $DISPLAY,
// puts the pointer over the middle of the screen, where a dialog over the
// window shows, types `text` and presses Enter. False when the display can't
// be driven or the window never showed.
bool type_into_window(const std::string& title, const std::string& text, std::chrono::milliseconds patience);

}  // namespace testing_support
