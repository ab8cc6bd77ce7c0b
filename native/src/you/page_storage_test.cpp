/*
 * Exercises the page's kept values through their commands, with a file the tests can also write by
 * hand. Together they cover the life of a value, damaged files, refused changes, calls from many
 * threads and a missing data folder. The last case calls the functions directly, as it has to pass
 * no folder.
 */
#include "you/page_storage.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/open_company_test.hpp"

namespace you {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using unordered = nlohmann::json;  // compares objects whatever their key order

class PageStorageTest : public testing_support::OpenCompanyTest {
 protected:
  fs::path kept_file() { return app.data_folder() / "page-storage.json"; }
  void write_kept_file(const std::string& text) { std::ofstream(kept_file(), std::ios::binary) << text; }
  // Converts to the unordered type, so the checks don't depend on the order in which keys were
  // added.
  unordered kept() { return unordered(ok("page_storage")); }
};

TEST_F(PageStorageTest, NothingKeptAnswersNullThenValuesAreKeptAndForgottenByKey) {
  EXPECT_EQ(ok("page_storage"), json(nullptr));
  ok("set_page_storage", {{"changes", {{"wendrosil.theme", "dark"}, {"wendrosil.sidebarCollapsed", "1"}}}});
  EXPECT_EQ(kept(), unordered({{"wendrosil.theme", "dark"}, {"wendrosil.sidebarCollapsed", "1"}}));
  // One change both removes a key and adds another, and the sidebar value it doesn't mention
  // stays.
  ok("set_page_storage", {{"changes", {{"wendrosil.theme", nullptr}, {"wendrosil.withoutAccount", "1"}}}});
  EXPECT_EQ(kept(), unordered({{"wendrosil.sidebarCollapsed", "1"}, {"wendrosil.withoutAccount", "1"}}));
  // Forgetting every value leaves an empty object, not "nothing kept yet".
  ok("set_page_storage", {{"changes", {{"wendrosil.sidebarCollapsed", nullptr}, {"wendrosil.withoutAccount", nullptr}}}});
  EXPECT_EQ(ok("page_storage"), json::object());
}

// A file that can't be read as an object of texts answers null, so the page's
// own copy fills it again; the next change replaces it.
TEST_F(PageStorageTest, AFileThatIsNoObjectReadsAsNothingKeptAndOnlyTextsAreRead) {
  // A truncated object, a list and a bare text: the first isn't valid JSON, the other two are but
  // aren't objects.
  for (const char* text : {"{\"wendrosil.theme\": \"da", "[\"dark\"]", "\"dark\""}) {
    write_kept_file(text);
    EXPECT_EQ(ok("page_storage"), json(nullptr)) << text;
  }
  ok("set_page_storage", {{"changes", {{"wendrosil.theme", "dark"}}}});
  EXPECT_EQ(kept(), unordered({{"wendrosil.theme", "dark"}}));

  write_kept_file(R"({"a": "1", "b": 2, "c": null, "d": {"e": "f"}})");
  EXPECT_EQ(kept(), unordered({{"a", "1"}}));
}

// The first two cases put a valid sidebar value beside the bad entry. The closing check finds the
// theme alone, still dark, so the valid part wasn't stored either.
TEST_F(PageStorageTest, BadChangesAreRefusedBeforeAnythingIsWritten) {
  ok("set_page_storage", {{"changes", {{"wendrosil.theme", "dark"}}}});
  struct Case {
    json changes;
    std::string refusal;
  };
  const Case cases[] = {
      {{{"wendrosil.sidebarCollapsed", "1"}, {"", "x"}}, "A value kept on this computer needs a name."},
      {{{"wendrosil.sidebarCollapsed", "1"}, {"wendrosil.theme", 1}}, "The value of wendrosil.theme must be a text or null."},
      {{{"wendrosil.shortcuts", json::array({"home"})}}, "The value of wendrosil.shortcuts must be a text or null."},
  };
  for (const auto& c : cases) EXPECT_EQ(refused("set_page_storage", {{"changes", c.changes}}), c.refusal);
  // With position 0, rfind tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(refused("set_page_storage", {{"changes", "dark"}}).rfind("invalid args `changes` for command ", 0), 0u);
  EXPECT_EQ(kept(), unordered({{"wendrosil.theme", "dark"}}));
}

// Each thread keeps a key of its own, k0 to k15. If two changes read the same old file, the later
// write would drop the other's key and the count would fall below 16.
TEST_F(PageStorageTest, ManyValuesKeptAtOnceAreAllKept) {
  std::vector<std::thread> callers;
  for (int i = 0; i < 16; ++i)
    callers.emplace_back([&, i] {
      testing_support::call_command(*app, "set_page_storage", {{"changes", {{"k" + std::to_string(i), "v"}}}});
    });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(ok("page_storage").size(), 16u);
}

TEST_F(PageStorageTest, WithoutADataFolderNothingIsKeptAndChangesFail) {
  EXPECT_FALSE(read_page_storage(std::nullopt));
  EXPECT_EQ(change_page_storage(std::nullopt, {{"a", "1"}}).error(), "Couldn't find the application's data folder.");
}

}  // namespace
}  // namespace you
