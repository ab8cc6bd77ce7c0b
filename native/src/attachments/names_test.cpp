/*
 * Checks the naming helpers on plain strings, with no files involved. The cases sit mostly at the
 * edges: text that cleans away to nothing, dates just too short, the most negative amount, cuts
 * that land on a space, and names whose dots don't start an extension. File names on disk are
 * built from these results, so a changed expectation here means attachments get stored under
 * different names.
 */
#include "attachments/names.hpp"

#include <gtest/gtest.h>

namespace {

using attachments::clean_name_part;

TEST(AttachmentNamesTest, CleanNamePart) {
  // `cleaned` is the exact result. Characters are replaced one for one, so "A/B: C" keeps its
  // space after the second "-", and accented letters and the bullet pass through.
  struct Case {
    const char* given;
    const char* cleaned;
  } cases[] = {
      {"  ..report..  ", "report"},
      {" . .. . ", "Other"},
      {"", "Other"},
      {"A/B: C", "A-B- C"},
      {"tab\there\nline", "tab-here-line"},
      {"a*b?c\"d<e>f|g\\h", "a-b-c-d-e-f-g-h"},
      {"Café • Müller", "Café • Müller"},
      {"\u00a0\u3000Name\u2003", "Name"},             // Unicode white space at the ends
      {"x\u0085y\u007f", "x-y-"},                    // C1 and DEL controls
      {".profile", "profile"},
      {"...  . hidden .", "hidden"},
  };
  // The input is printed on failure, since all the cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(clean_name_part(c.given), c.cleaned) << c.given;
}

TEST(AttachmentNamesTest, KindFoldersAndLabels) {
  EXPECT_EQ(attachments::kind_folder_name("bill"), "Bills");
  EXPECT_EQ(attachments::kind_folder_name("payment"), "Payments received");
  EXPECT_EQ(attachments::kind_folder_name("journal"), "Journal entries");
  // Kinds missing from the table get the general folder "Other" and, below, the general label
  // "Transaction".
  EXPECT_EQ(attachments::kind_folder_name("paycheck"), "Other");
  EXPECT_EQ(attachments::kind_file_label("card_credit"), "Credit card credit");
  EXPECT_EQ(attachments::kind_file_label("stock_adjustment"), "Transaction");
}

TEST(AttachmentNamesTest, DatedFolders) {
  using V = std::vector<std::string>;
  EXPECT_EQ(attachments::dated_folder_parts("Bills", "2025-03-14"), (V{"Bills", "2025", "03"}));
  // Seven bytes are the shortest date that gives a year and a month; the next case, with six,
  // keeps only the label.
  EXPECT_EQ(attachments::dated_folder_parts("Statements", "2025-01"), (V{"Statements", "2025", "01"}));
  EXPECT_EQ(attachments::dated_folder_parts("Statements", "2025-1"), (V{"Statements"}));
  EXPECT_EQ(attachments::dated_folder_parts("Other", ""), (V{"Other"}));
}

TEST(AttachmentNamesTest, TransactionBaseNames) {
  using attachments::transaction_base_name;
  EXPECT_EQ(transaction_base_name("2025-03-14", "Acme Supply", "bill", "INV-1042", 8620), "2025-03-14 Acme Supply INV-1042 86.20");
  EXPECT_EQ(transaction_base_name("2025-03-14", std::nullopt, "expense", std::nullopt, 8620), "2025-03-14 Expense 86.20");
  // A payee and a reference of blanks count as absent, so neither leaves a double space behind.
  EXPECT_EQ(transaction_base_name("2025-03-14", "   ", "journal", "  ", 0), "2025-03-14 Journal entry 0.00");
  // The sign is dropped, and 5 cents are padded to two digits.
  EXPECT_EQ(transaction_base_name("2025-03-14", " Pat ", "deposit", " R-1 ", -5), "2025-03-14 Pat R-1 0.05");
  EXPECT_EQ(transaction_base_name("d", "x", "bill", std::nullopt, 123456), "d x 1234.56");
  // The magnitude of INT64_MIN is 9223372036854775808, one more than a signed 64-bit value can
  // hold.
  EXPECT_EQ(transaction_base_name("d", "x", "bill", std::nullopt, INT64_MIN), "d x 92233720368547758.08");
  // 60 characters of the payee (accented letters count once), trimmed again;
  // 30 of the reference, not trimmed again.
  std::string payee = std::string(59, 'e') + " \u00e9tude";
  std::string reference = std::string(29, 'r') + " tail";
  // The payee's 60 characters are 59 letters and the space, which is then trimmed off. The
  // reference's 30 are 29 letters and a space that stays, so two spaces come before the amount.
  EXPECT_EQ(transaction_base_name("d", payee, "bill", reference, 1),
            "d " + std::string(59, 'e') + " " + std::string(29, 'r') + "  0.01");
  // Each "é" is two bytes, so two characters here are four bytes.
  EXPECT_EQ(attachments::first_characters("\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9");
}

TEST(AttachmentNamesTest, ExtensionsAndStems) {
  struct Case {
    const char* name;
    const char* extension;
    const char* stem;
  } cases[] = {
      {"Scan.PDF", ".pdf", "Scan"},
      {"notes.tar.gz", ".gz", "notes.tar"},
      {".profile", "", ".profile"},
      {"..", "", ".."},
      {"README", "", "README"},
      {"photo.\u00c9PS", ".\u00e9ps", "photo"},  // full Unicode lower-casing
      {"end.", ".", "end"},
  };
  // Both functions run on every name, so a case also shows that they split at the same dot: "end."
  // gives "." and "end".
  for (const auto& c : cases) {
    EXPECT_EQ(attachments::extension_of(c.name), c.extension) << c.name;
    EXPECT_EQ(attachments::stem_of(c.name), c.stem) << c.name;
  }
}

}  // namespace
