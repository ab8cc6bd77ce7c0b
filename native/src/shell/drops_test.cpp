/*
 * Checks the parts of the drop code that need no window: paths_of_uri_list on its own, then
 * take_drop with a test application whose registry of picked files can be inspected. The scripts
 * are compared as exact text, so the order of their JSON keys matters too.
 */
#include "shell/drops.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app_state/app_state.hpp"
#include "testing/test_app.hpp"

namespace {

using shell::paths_of_uri_list;
using Paths = std::vector<std::string>;

TEST(DroppedUriListTest, FileUrisBecomeTheBytesOfTheirPaths) {
  // Escapes are decoded byte by byte: %20 becomes a space, and %C3%A9 the two bytes of one
  // accented letter.
  EXPECT_EQ(paths_of_uri_list("file:///home/pat/Receipt%20March.pdf\r\nfile:///home/pat/caf%C3%A9.png\r\n"),
            (Paths{"/home/pat/Receipt March.pdf", "/home/pat/caf\xc3\xa9.png"}));
  // Bytes that aren't UTF-8 come through as they are: the registry decides.
  EXPECT_EQ(paths_of_uri_list("file:///tmp/bad%FFname.pdf"), (Paths{"/tmp/bad\xffname.pdf"}));
  // localhost counts as this computer, and a bare newline ends a line as well as \r\n does.
  EXPECT_EQ(paths_of_uri_list("file://localhost/tmp/a.pdf\n"), (Paths{"/tmp/a.pdf"}));
  // Comments, other schemes, other computers and broken URIs are left out.
  EXPECT_EQ(paths_of_uri_list("# from the file manager\r\nhttps://example.com/a.pdf\r\nmailto:pat@example.com\r\n"
                              "file://elsewhere.example/etc/passwd\r\nfile:///tmp/%zz\r\nrelative/path.pdf\r\n\r\n"
                              "file:///tmp/kept.pdf"),
            (Paths{"/tmp/kept.pdf"}));
  EXPECT_EQ(paths_of_uri_list(""), Paths{});
}

TEST(DroppedUriListTest, ADropRegistersItsFilesBeforeThePageIsTold) {
  testing_support::TestApp app;
  // Three lines, three outcomes: one file is kept, one is refused by the registry because its name
  // isn't UTF-8, and the web address is dropped while the list is read.
  std::string script = shell::take_drop(*app, "file:///tmp/one.pdf\r\nfile:///tmp/bad%FF.pdf\r\nhttps://x.example/\r\n");
  EXPECT_TRUE(app->picked_paths.contains("/tmp/one.pdf"));
  EXPECT_FALSE(app->picked_paths.contains("/tmp/bad\xff.pdf"));
  EXPECT_EQ(script,
            "window.__wendrosilDrag && window.__wendrosilDrag({\"type\":\"drop\",\"paths\":[\"/tmp/one.pdf\"],"
            "\"refused\":\"That file's name can't be used here. Rename it and choose it again.\"});");
  EXPECT_EQ(shell::drag_event_script("over"), "window.__wendrosilDrag && window.__wendrosilDrag({\"type\":\"over\"});");
}

}  // namespace
