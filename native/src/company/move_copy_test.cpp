/*
 * Runs the move and copy commands against real company files in a temporary app folder and checks
 * both the answers and what is left on disk. Most tests open a company under books, arrange the
 * target, call a command through ok or refused, then compare files, the current company and the
 * recent list. The refusal tests matter as much as the successes: after a failed move the company
 * must be open again at its old path. Two tests need a second file system and skip themselves
 * without one.
 */
#include "company/move_copy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <regex>

#include "app_state/app_state.hpp"
#include "company/launch.hpp"
#include "company/open.hpp"
#include "company/recent.hpp"
#include "testing/company_fixture.hpp"
#include "testing/open_company_test.hpp"
#include "testing/test_app.hpp"

namespace company {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;

// A file that can't be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string read_all(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The two folders are built from the root of the inherited app, which exists before these members
// are initialised. They are only paths: a test that needs cloud on disk creates it itself.
class MoveCopyTest : public testing_support::OpenCompanyTest {
 protected:
  // Opens the company at books/<relative> for changes.
  void open_at(const fs::path& relative) { open_company_at(books / relative); }

  // Dereferences the snapshot unchecked, so a company must be open when this is called.
  std::string current_path() { return app_state::company_snapshot(*app)->path; }

  fs::path books = app.root() / "Books";
  fs::path cloud = app.root() / "Cloud";
};

// The plain move within one file system: the company file, its attachments, the lock and the
// recent entry all end up at the new path.
TEST_F(MoveCopyTest, MoveTakesTheAttachmentsAndTheRecentEntriesAlong) {
  open_at("Acme/Acme.wendrosil");
  fs::create_directories(books / "Acme" / "Acme attachments" / "2025");
  std::ofstream(books / "Acme" / "Acme attachments" / "2025" / "receipt.pdf") << "pdf";
  // An unrelated file beside the company. The move takes only the company file and its attachments
  // folder, so this one must stay behind.
  std::ofstream(books / "Acme" / "notes.txt") << "stays";
  fs::create_directories(cloud);
  RecentCompanies recent = read_recent_companies(*app);
  // An entry for another company, to show that rewriting the list touches only the entry of the
  // moved one.
  recent.recent.push_back({(books / "Elsewhere.wendrosil").string(), "Elsewhere", std::nullopt, false});
  ASSERT_TRUE(write_recent_companies(*app, recent));

  json info = ok("move_company_file", {{"folder", cloud.string()}});
  // Cloud doesn't carry the company's name, so the move adds a folder named after the file's stem:
  // Cloud becomes Cloud/Acme.
  const fs::path moved = cloud / "Acme" / "Acme.wendrosil";
  EXPECT_EQ(info["path"], moved.string());
  EXPECT_EQ(info["read_only"], false);
  EXPECT_EQ(current_path(), moved.string());
  EXPECT_TRUE(fs::exists(moved));
  EXPECT_EQ(read_all(cloud / "Acme" / "Acme attachments" / "2025" / "receipt.pdf"), "pdf");
  EXPECT_FALSE(fs::exists(company_path));
  EXPECT_FALSE(fs::exists(books / "Acme" / "Acme attachments"));
  EXPECT_EQ(read_all(books / "Acme" / "notes.txt"), "stays");
  EXPECT_EQ(app->held_lock.get(), moved.string());

  const auto after = read_recent_companies(*app);
  EXPECT_EQ(after.last_path, moved.string());
  bool found_moved = false, found_other = false;
  // note_move_target lists both paths during the move, and repoint_recent then drops the added
  // entry and redirects the old one. Afterwards the old path must be gone, and the moved entry
  // must still have its name.
  for (const auto& entry : after.recent) {
    EXPECT_NE(entry.path, company_path.string());
    if (entry.path == moved.string()) found_moved = entry.name == "My Company";
    if (entry.path == (books / "Elsewhere.wendrosil").string()) found_other = entry.name == "Elsewhere";
  }
  EXPECT_TRUE(found_moved);
  EXPECT_TRUE(found_other);
}

// A crash can cut a move off anywhere: the start after it must open the
// company wherever its file then is, not a new empty default company.
TEST_F(MoveCopyTest, AStartAfterAMoveCutOffOpensTheCompanyWhereItsFileIs) {
  // Calls only the first step of the move and then renames by hand, which reproduces the state on
  // disk at each point of interruption. The last path already names the target in both cases;
  // before the rename there is no file there, so the start has to fall back to the old path, which
  // is still listed.
  open_at("Acme/Acme.wendrosil");
  const fs::path moved = cloud / "Acme" / "Acme.wendrosil";
  // The rename below doesn't create missing parent folders.
  fs::create_directories(moved.parent_path());
  ASSERT_TRUE(note_move_target(*app, company_path, moved));
  EXPECT_EQ(company_at_launch(*app).value(), company_path.string()) << "cut off before the file moved";
  fs::rename(company_path, moved);
  EXPECT_EQ(company_at_launch(*app).value(), moved.string()) << "cut off after the file moved";
}

// The file lies directly in Books and Books is chosen. That isn't refused as already there,
// because the folder's name differs from the stem Acme, so the file moves down into Books/Acme.
// With no attachments at the start, no empty attachments folder may appear.
TEST_F(MoveCopyTest, AFileOutsideAFolderOfItsOwnGetsOneWithoutAttachmentsMade) {
  open_at("Acme.wendrosil");
  json info = ok("move_company_file", {{"folder", books.string()}});
  EXPECT_EQ(info["path"], (books / "Acme" / "Acme.wendrosil").string());
  EXPECT_FALSE(fs::exists(books / "Acme" / "Acme attachments"));
}

TEST_F(MoveCopyTest, RefusalsBeforeAnythingIsClosed) {
  open_at("Acme/Acme.wendrosil");
  // Both forms of "already there": choosing the parent, where Books plus the stem gives the
  // present folder, and choosing the company's own folder directly.
  EXPECT_EQ(refused("move_company_file", {{"folder", books.string()}}), kAlreadyInFolderText);
  EXPECT_EQ(refused("move_company_file", {{"folder", (books / "Acme").string()}}), kAlreadyInFolderText);
  // A folder with the company's name that already holds something stops the move while the target
  // path is being worked out, which happens before the company is closed.
  fs::create_directories(cloud / "Acme");
  std::ofstream(cloud / "Acme" / "something.txt") << "x";
  EXPECT_EQ(refused("move_company_file", {{"folder", cloud.string()}}),
            "There's already a \"Acme\" folder there. Choose a different name or place.");
  EXPECT_EQ(current_path(), company_path.string());

  // Only the state in memory is changed to read-only. The move judges by that snapshot, and does
  // so before it looks at the chosen folder.
  auto view = *app_state::company_snapshot(*app);
  view.read_only = true;
  app->current_company.set(view);
  EXPECT_EQ(refused("move_company_file", {{"folder", cloud.string()}}), kOnlyOpenForChangesText);
}

// This refusal comes from move_files, after the company was closed and the target noted in the
// recent list. The test therefore covers the way back: the list is restored and the company
// reopened at its old path.
TEST_F(MoveCopyTest, ACompanyAlreadyAtTheTargetIsRefusedAndTheCompanyReopened) {
  open_at("Acme/Acme.wendrosil");
  exec("INSERT INTO payees (name) VALUES ('Still mine')");
  fs::create_directories(cloud / "Acme");
  std::ofstream(cloud / "Acme" / "Acme.wendrosil") << "another company";
  // The chosen folder carries the company's name, so the file would go right in.
  EXPECT_EQ(refused("move_company_file", {{"folder", (cloud / "Acme").string()}}), kCompanyAlreadyThereText);
  EXPECT_EQ(read_all(cloud / "Acme" / "Acme.wendrosil"), "another company");
  EXPECT_EQ(current_path(), company_path.string());
  EXPECT_EQ(app->held_lock.get(), company_path.string());
  const auto recent = read_recent_companies(*app);
  // The target was added to the list before the move failed, so neither the last path nor any
  // entry may still name it.
  EXPECT_EQ(recent.last_path, company_path.string());
  for (const auto& entry : recent.recent) EXPECT_EQ(entry.path, company_path.string());
  // The row inserted before the move shows that the reopened pool reads the original books.
  auto lease = app_state::company_pool(*app)->acquire();
  EXPECT_EQ((*lease)->query_value("SELECT COUNT(*) FROM payees WHERE name = 'Still mine'")->get<int>(), 1);
}

TEST_F(MoveCopyTest, AnAttachmentsFolderWaitingAtTheTargetIsRefused) {
  open_at("Acme/Acme.wendrosil");
  // The target's attachments folder only stands in the way when the company has attachments to
  // bring, so the test needs one on both sides. An empty folder at the target is enough for a
  // refusal.
  fs::create_directories(books / "Acme" / "Acme attachments");
  const fs::path target_folder = cloud / "Acme";
  fs::create_directories(target_folder / "Acme attachments");
  EXPECT_EQ(refused("move_company_file", {{"folder", target_folder.string()}}), kCompanyAlreadyThereText);
  EXPECT_TRUE(fs::exists(target_folder / "Acme attachments"));
  EXPECT_TRUE(fs::exists(books / "Acme" / "Acme attachments"));
  EXPECT_EQ(current_path(), company_path.string());
}

// A folder on another file system than the test's home, or none.
std::optional<fs::path> folder_on_another_file_system(const fs::path& here) {
  // Differing device numbers mean that a rename between the two places fails. If /dev/shm is
  // missing or on the same device, the answer is none and the calling test skips.
  struct stat mine {}, shm {};
  if (::stat(here.c_str(), &mine) != 0 || ::stat("/dev/shm", &shm) != 0 || mine.st_dev == shm.st_dev)
    return std::nullopt;
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/dev/shm/wendrosil-move-XXXXXX";
  if (!::mkdtemp(pattern)) return std::nullopt;
  return fs::path(pattern);
}

// Between file systems the rename fails and the move copies instead.
TEST_F(MoveCopyTest, BetweenFileSystemsTheMoveCopiesChecksAndDeletes) {
  auto away = folder_on_another_file_system(app.root());
  if (!away) GTEST_SKIP() << "no second file system to move to";
  open_at("Acme/Acme.wendrosil");
  fs::create_directories(books / "Acme" / "Acme attachments");
  std::ofstream(books / "Acme" / "Acme attachments" / "a.txt") << "attached";
  json info = ok("move_company_file", {{"folder", away->string()}});
  EXPECT_EQ(info["path"], (*away / "Acme" / "Acme.wendrosil").string());
  EXPECT_EQ(read_all(*away / "Acme" / "Acme attachments" / "a.txt"), "attached");
  EXPECT_FALSE(fs::exists(company_path));
  EXPECT_FALSE(fs::exists(books / "Acme" / "Acme attachments"));
  // The company is now open inside the temporary folder, so it is closed before that folder is
  // deleted. The folder lies outside the app's root and has to be removed here.
  close_current_company(*app);
  fs::remove_all(*away);
}

// The company file is copied before the attachments, so the failure comes when a complete copy of
// it is already at the target. That copy has to go again, and the originals must not have been
// deleted.
TEST_F(MoveCopyTest, ACopyThatFailsBetweenFileSystemsLeavesEverythingAtTheOldPlace) {
  auto away = folder_on_another_file_system(app.root());
  if (!away) GTEST_SKIP() << "no second file system to move to";
  open_at("Acme/Acme.wendrosil");
  fs::create_directories(books / "Acme" / "Acme attachments");
  std::ofstream(books / "Acme" / "Acme attachments" / "a.txt") << "attached";
  // A link to nothing can't be copied as the file it leads to.
  fs::create_symlink(books / "missing", books / "Acme" / "Acme attachments" / "broken");
  const std::string text = refused("move_company_file", {{"folder", away->string()}});
  // Only the prefix is compared, because the rest of the text is whatever error the folder copy
  // reported.
  EXPECT_TRUE(text.starts_with("Couldn't move the company: ")) << text;
  EXPECT_EQ(current_path(), company_path.string());
  EXPECT_EQ(read_all(books / "Acme" / "Acme attachments" / "a.txt"), "attached");
  // The folder made for the company at the target is gone again.
  EXPECT_FALSE(fs::exists(*away / "Acme"));
  fs::remove_all(*away);
}

// A start after a crash opens the company the recent list names: when the
// list can't record the new place, nothing moves.
TEST_F(MoveCopyTest, ARecentListThatCantBeWrittenStopsTheMoveBeforeAnythingMoves) {
  open_at("Acme/Acme.wendrosil");
  fs::create_directories(cloud);
  // "company.json" replaced by a folder with something in it: no write can replace it.
  const fs::path recent_file = app.config_folder() / "company.json";
  fs::remove(recent_file);
  // The inner folder keeps company.json from being empty, since an empty folder could be easier to
  // replace or remove.
  fs::create_directories(recent_file / "blocked");
  const std::string refusal = refused("move_company_file", {{"folder", cloud.string()}});
  // The two prefixes show where it stopped: the failure to write the list, wrapped as a failure of
  // the move.
  EXPECT_TRUE(refusal.starts_with("Couldn't move the company: Couldn't write ")) << refusal;
  EXPECT_EQ(current_path(), company_path.string());
  EXPECT_TRUE(fs::exists(company_path));
  EXPECT_FALSE(fs::exists(cloud / "Acme"));
}

TEST_F(MoveCopyTest, CopyOfASharedCompanyStartsItsOwnSyncHistory) {
  open_at("Acme/Acme.wendrosil");
  // Fills each sync table that the copy must clear. capture = 1 is what marks the company as
  // shared, and so what makes the copy take a new reference.
  exec("UPDATE sync_state SET capture = 1, last_seq = 7, account = 'sam@example.com at https://example.com' WHERE id = 1;"
       "INSERT OR REPLACE INTO sync_device (id, number) VALUES (1, 5);"
       "INSERT INTO settings (key, value) VALUES ('company_ref', 'original-ref');"
       "INSERT INTO sync_sets (open) VALUES (0);"
       "INSERT INTO sync_outbox (set_id, stamp, table_name, row_key, doc, action) VALUES (1, 's', 'payees', '1', '{}', 'insert');"
       "INSERT INTO sync_ids (table_name, last_id) VALUES ('payees', 9);"
       "INSERT INTO sync_adjustments (table_name, detail) VALUES ('payees', 'x');");
  fs::create_directories(cloud);
  // The path is given without the extension. The command adds it and answers with the name really
  // written, and as nothing has that name yet, the copy goes ahead.
  json answer = ok("save_company_copy", {{"path", (cloud.string() + "/Copy of Acme")}});
  const fs::path copy = cloud / "Copy of Acme.wendrosil";
  EXPECT_EQ(answer, copy.string());

  // Connects to the copy directly rather than opening it as a company, so the checks see what the
  // command itself left in the file.
  auto connection = db::connect(testing_support::company_connect_options(copy));
  ASSERT_TRUE(connection);
  auto value = [&](const std::string& sql) { return connection->query_value(sql).value(); };
  EXPECT_EQ(value("SELECT capture FROM sync_state WHERE id = 1"), 0);
  EXPECT_TRUE(value("SELECT last_seq FROM sync_state WHERE id = 1").is_null());
  EXPECT_TRUE(value("SELECT account FROM sync_state WHERE id = 1").is_null());
  EXPECT_EQ(value("SELECT number FROM sync_device WHERE id = 1"), 0);
  for (const char* table : {"sync_outbox", "sync_sets", "sync_ids", "sync_adjustments"})
    EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  const std::string ref = value("SELECT value FROM settings WHERE key = 'company_ref'").get<std::string>();
  EXPECT_NE(ref, "original-ref");
  EXPECT_TRUE(std::regex_match(ref, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << ref;
  // The triggers are installed after capture was set to 0 in the copy, and with capture off there
  // must be none that record row changes.
  EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'sync_%' "
                  "AND (name LIKE '%insert%' OR name LIKE '%update%' OR name LIKE '%delete%')"),
            0);

  // The open company is untouched and still open.
  EXPECT_EQ(current_path(), company_path.string());
  // The reset ran on the copy alone: the open company still has capture on and its one waiting
  // change.
  auto lease = app_state::company_pool(*app)->acquire();
  EXPECT_EQ((*lease)->query_value("SELECT capture FROM sync_state WHERE id = 1").value(), 1);
  EXPECT_EQ((*lease)->query_value("SELECT COUNT(*) FROM sync_outbox").value(), 1);
}

// Without capture = 1 the copy counts as not shared, so the reference is carried over as it was.
TEST_F(MoveCopyTest, CopyOfACompanyNotSharedKeepsItsReference) {
  open_at("Acme/Acme.wendrosil");
  exec("INSERT INTO settings (key, value) VALUES ('company_ref', 'kept-ref')");
  fs::create_directories(cloud);
  ok("save_company_copy", {{"path", (cloud / "Plain.wendrosil").string()}});
  auto connection = db::connect(testing_support::company_connect_options(cloud / "Plain.wendrosil"));
  EXPECT_EQ(connection->query_value("SELECT value FROM settings WHERE key = 'company_ref'").value(), "kept-ref");
}

TEST_F(MoveCopyTest, CopyReplacesOnlyTheFileThePanelNamed) {
  open_at("Acme/Acme.wendrosil");
  fs::create_directories(cloud);
  // The open file itself, by its own name and by another name of the same file.
  EXPECT_EQ(refused("save_company_copy", {{"path", company_path.string()}}), kChooseDifferentFileText);
  // A hard link gives the open file a second path that a comparison of names can't catch. The
  // third request names it without the extension and still gets this refusal, since the test for
  // the same file comes before the one for a taken name.
  ASSERT_EQ(::link(company_path.c_str(), (cloud / "Linked.wendrosil").c_str()), 0);
  EXPECT_EQ(refused("save_company_copy", {{"path", (cloud / "Linked.wendrosil").string()}}), kChooseDifferentFileText);
  EXPECT_EQ(refused("save_company_copy", {{"path", (cloud / "Linked").string()}}), kChooseDifferentFileText);
  EXPECT_TRUE(fs::exists(company_path));

  // The panel confirmed "Report" (no extension); "Report.wendrosil" is someone else's.
  std::ofstream(cloud / "Report") << "confirmed";
  std::ofstream(cloud / "Report.wendrosil") << "not confirmed";
  EXPECT_EQ(refused("save_company_copy", {{"path", (cloud / "Report").string()}}),
            "A file with that name already exists. Choose a different name.");
  EXPECT_EQ(read_all(cloud / "Report.wendrosil"), "not confirmed");
  EXPECT_EQ(read_all(cloud / "Report"), "confirmed");

  // A confirmed existing file is replaced by the copy.
  std::ofstream(cloud / "Old.wendrosil") << "replace me";
  // The name already has the extension, so the path written is the one that was chosen, and
  // replacing it is allowed.
  ok("save_company_copy", {{"path", (cloud / "Old.wendrosil").string()}});
  auto connection = db::connect(testing_support::company_connect_options(cloud / "Old.wendrosil"));
  // The old content was plain text, so a query that succeeds proves the file is now a database.
  EXPECT_TRUE(connection->query_value("SELECT name FROM company WHERE id = 1"));
  // The copy is built under a temporary name beside its target. Neither the refused requests nor
  // the successful one may leave such a file behind.
  for (const auto& entry : fs::directory_iterator(cloud))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Both commands look for an open company before they examine their arguments, so the made-up path
// /x plays no part in the answer.
TEST(MoveCopyClosed, BothNeedAnOpenCompany) {
  testing_support::TestApp app;
  EXPECT_EQ(call_command(*app, "move_company_file", {{"folder", "/x"}})->value, app_state::kNoCompanyOpenText);
  EXPECT_EQ(call_command(*app, "save_company_copy", {{"path", "/x"}})->value, app_state::kNoCompanyOpenText);
}

}  // namespace
}  // namespace company
