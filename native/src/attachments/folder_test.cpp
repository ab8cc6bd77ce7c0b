/*
 * Runs the attachment store, the name check and the opener against real files in a fresh temporary
 * directory. The fixture lays out a company path and a separate directory of picked files, but
 * makes neither the company file nor the attachments folder, so a test's first successful store is
 * what creates that folder. Tests write a picked file with `source`, pass it to `store`, then
 * compare the returned name and the bytes on disk. Events sent on the way are collected in `sent`,
 * under a mutex because one test stores from two threads.
 */
#include "attachments/folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "testing/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using attachments::resolve_stored_name;
using attachments::store_attachment_file;

// A file that can't be opened reads as an empty string, which lets the opening test poll a log
// that doesn't exist yet.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line runs. An existing file is replaced, not appended to.
void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class AttachmentsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resolved up front, so a temporary directory reached through a link can't make the path
    // comparisons below differ.
    root = fs::canonical(testing_support::make_temp_dir("attach"));
    company = root / "Books" / "Acme.wendrosil";
    fs::create_directories(company.parent_path());
    // The expected place: beside the company file, its name without the extension, then "
    // attachments".
    folder = company.parent_path() / "Acme attachments";
    picked = root / "picked";
    fs::create_directories(picked);
    // Each event becomes one string, the name and then the payload as JSON, so a text payload
    // shows up inside quotes.
    sink = events.attach([this](const std::string& name, const nlohmann::ordered_json& payload) {
      std::lock_guard lock(mutex);
      sent.push_back(name + " " + payload.dump());
    });
  }

  fs::path source(const std::string& name, const std::string& bytes) {
    fs::path path = picked / name;
    write_file(path, bytes);
    return path;
  }

  // Without `base` the stored name comes from the source's own stem.
  lib::Result<attachments::StoredFile> store(const fs::path& from, std::vector<std::string> pieces,
                                             std::optional<std::string> base = std::nullopt) {
    return store_attachment_file(events, company, from.string(), pieces, base);
  }

  fs::path root, company, folder, picked;
  app_state::Events events;
  int sink = 0;
  std::mutex mutex;
  std::vector<std::string> sent;
};

TEST_F(AttachmentsFolderTest, SameContentIsStoredOnceAndOtherContentTakesTheNextNumber) {
  auto scan = source("Scan.PDF", "first");
  auto first = store(scan, {"Bills", "2025", "03"}, "2025-03-14 Acme Supply 86.20");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->stored_name, "Bills/2025/03/2025-03-14 Acme Supply 86.20.pdf");
  EXPECT_EQ(first->size, 5u);
  // The same source and base again: the name comes back without a number, since the content
  // already there matches.
  EXPECT_EQ(store(scan, {"Bills", "2025", "03"}, "2025-03-14 Acme Supply 86.20")->stored_name, first->stored_name);

  const char* expected[] = {"Bills/2025/03/2025-03-14 Acme Supply 86.20 (2).pdf",
                            "Bills/2025/03/2025-03-14 Acme Supply 86.20 (3).pdf"};
  for (const char* name : expected) {
    // The expected name is part of the content, so each round differs from "first" and from the
    // round before, and has to move on to (2), then (3).
    auto other = store(source("Scan.pdf", std::string("other ") + name), {"Bills", "2025", "03"}, "2025-03-14 Acme Supply 86.20");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->stored_name, name);
    EXPECT_EQ(read_file(folder / name), std::string("other ") + name);
  }
  // The numbered stores must leave the first file's bytes as they were.
  EXPECT_EQ(read_file(folder / first->stored_name), "first");
}

TEST_F(AttachmentsFolderTest, PiecesAndTheSourceStemAreCleaned) {
  // ".profile" has no extension, its only dot being the first character, so the whole name is the
  // stem and cleaning takes the dot off.
  EXPECT_EQ(store(source(".profile", "x"), {"Contacts", "A/B: C"})->stored_name, "Contacts/A-B- C/profile");
  // Only the last dot starts the extension, so "notes.tar" is the stem. The piece " .. " cleans
  // down to nothing and becomes "Other" instead of a step upwards.
  EXPECT_EQ(store(source("notes.tar.gz", "y"), {"Vendors", " .. "})->stored_name, "Vendors/Other/notes.tar.gz");
  // The given base replaces the stem "W9 Acme", while the extension still comes from the source.
  EXPECT_EQ(store(source("W9 Acme.pdf", "z"), {"Statements"}, " ..report.. ")->stored_name, "Statements/report.pdf");
}

TEST_F(AttachmentsFolderTest, FiftyMegabytesAreTheLimitAndALargerFileLeavesNothing) {
  fs::path exact = picked / "exact.bin";
  write_file(exact, "");
  // Sets the length without writing 50 MiB from memory. The limit itself is allowed: 52,428,800
  // bytes are stored and one byte more is refused.
  fs::resize_file(exact, attachments::kMaxAttachmentBytes);
  auto stored = store(exact, {"Other"});
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(fs::file_size(folder / stored->stored_name), attachments::kMaxAttachmentBytes);

  // Cleared so that the check after the refusal shows the refused store didn't make the folder
  // again.
  fs::remove_all(folder);
  fs::resize_file(exact, attachments::kMaxAttachmentBytes + 1);
  auto refused = store(exact, {"Other"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "That file is larger than 50 MB.");
  EXPECT_FALSE(fs::exists(folder));

  auto missing = store(picked / "gone.pdf", {"Other"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Couldn't read that file: No such file or directory");
}

TEST_F(AttachmentsFolderTest, TheFolderEventGoesOutOnceForEachTimeTheFolderIsMade) {
  auto file = source("a.pdf", "a");
  ASSERT_TRUE(store(file, {"Other"}));
  ASSERT_TRUE(store(source("b.pdf", "b"), {"Other"}));
  // Two stores, one event: the second found the folder already there. The payload is the folder's
  // name, not its full path.
  EXPECT_EQ(sent, std::vector<std::string>{"attachments-folder-created \"Acme attachments\""});
  fs::remove_all(folder);
  ASSERT_TRUE(store(file, {"Other"}));
  EXPECT_EQ(sent.size(), 2u);
}

// Two stores of different contents under one name at the same moment: each
// name ends up holding exactly one of them, and each store names its own.
TEST_F(AttachmentsFolderTest, RacingStoresNeverShareOneName) {
  // A new base each round, so both threads compete for an unnumbered name that is still free.
  for (int round = 0; round < 20; ++round) {
    std::string base = "race " + std::to_string(round);
    auto a = source("a" + std::to_string(round) + ".pdf", "content A " + std::to_string(round));
    auto b = source("b" + std::to_string(round) + ".pdf", "content B " + std::to_string(round));
    // Placeholders that each thread overwrites. A thread touches only its own result, and both are
    // read after the joins.
    lib::Result<attachments::StoredFile> stored_a = lib::fail(""), stored_b = lib::fail("");
    std::thread one([&] { stored_a = store(a, {"Other"}, base); });
    std::thread two([&] { stored_b = store(b, {"Other"}, base); });
    one.join();
    two.join();
    ASSERT_TRUE(stored_a && stored_b);
    EXPECT_NE(stored_a->stored_name, stored_b->stored_name);
    EXPECT_EQ(read_file(folder / stored_a->stored_name), read_file(a));
    EXPECT_EQ(read_file(folder / stored_b->stored_name), read_file(b));
  }
}

TEST_F(AttachmentsFolderTest, StoredNamesLeadingOutOfTheFolderAreRefused) {
  // Parent steps, an absolute path, empty and "." pieces, a backslash, a colon and a zero byte.
  // That last one needs the explicit length 3, or the string would end at "a".
  const std::string refused[] = {"../x.pdf", "/etc/passwd", "Bills//x.pdf", "Bills/./x.pdf", "Bills\\x.pdf",
                                 "C:x.pdf",  "",            "Bills/",       std::string("a\0b", 3), "Bills/.."};
  for (const auto& name : refused) {
    auto path = resolve_stored_name(company, name);
    ASSERT_FALSE(path) << name;
    EXPECT_EQ(path.error(), attachments::kOutsideFolderText);
  }
  // Nothing has been stored yet, so a well-formed name resolves even when no such file exists.
  EXPECT_EQ(*resolve_stored_name(company, "x.pdf"), folder / "x.pdf");
  EXPECT_EQ(*resolve_stored_name(company, "Bills/2025/03/x.pdf"), folder / "Bills" / "2025" / "03" / "x.pdf");

  // A link inside the folder to a file outside it is refused once both resolve.
  fs::create_directories(folder);
  write_file(root / "secret.txt", "s");
  fs::create_symlink(root / "secret.txt", folder / "link.txt");
  EXPECT_FALSE(resolve_stored_name(company, "link.txt"));
}

TEST_F(AttachmentsFolderTest, OpeningHandsTheFileToTheDesktopOrSaysWhereItIsMissing) {
  // A recording stand-in for the desktop's opener, first on PATH.
  fs::path bin = root / "bin";
  fs::create_directories(bin);
  fs::path log = root / "opened.txt";
  // Appends its first argument and a newline; the newline is what tells the wait below that the
  // line is complete.
  write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);

  auto stored = store(source("bill.pdf", "b"), {"Bills", "2025", "03"});
  ASSERT_TRUE(stored);
  ASSERT_TRUE(attachments::open_stored_attachment(company, stored->stored_name));
  // The opener runs apart: wait for its whole line, not only for the file.
  for (int i = 0; i < 500 && !read_file(log).ends_with("\n"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The wait gives up after 500 turns of 20 ms, about ten seconds, and this comparison then fails.
  // Equality with a single line also shows that the opener had not logged a second call by then.
  EXPECT_EQ(read_file(log), (folder / "Bills/2025/03/bill.pdf").string() + "\n");

  // The company file moved without its folder.
  auto moved = root / "Elsewhere" / "Acme.wendrosil";
  // Same stored name, other company path: the folder is worked out from where the company file is
  // now. The message names the directory that should hold the file, not the file itself.
  auto missing = attachments::open_stored_attachment(moved, stored->stored_name);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "The file is missing from " + (root / "Elsewhere/Acme attachments/Bills/2025/03").string() +
                                 ". If the company file was moved, move its attachments folder with it.");
}

}  // namespace
