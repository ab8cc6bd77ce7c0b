#include "bank_lines/read_bank_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app_state/app_state.hpp"
#include "app_state/picked_paths.hpp"
#include "testing/spreadsheet_fixtures.hpp"
#include "testing/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing_support::call_command;
using testing_support::TestApp;

class ReadBankFileTest : public ::testing::Test {
 protected:
  // A picked file of that name holding those bytes.
  std::string picked(const std::string& name, const testing_support::Bytes& bytes) {
    const fs::path path = app.root() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    app->picked_paths.add(path.string());
    return path.string();
  }
  std::string picked(const std::string& name, const std::string& text) {
    return picked(name, testing_support::Bytes(text.begin(), text.end()));
  }
  json read(const std::string& path) {
    auto answer = call_command(*app, "read_bank_file", {{"path", path}});
    EXPECT_TRUE(answer);
    return answer->ok ? answer->value : json("failed: " + answer->value.get<std::string>());
  }

  TestApp app;
};

TEST_F(ReadBankFileTest, WorkbookStatementsGiveTheLinesOfTheSameStatementAsCsv) {
  const json csv = read(picked("statement.csv", testing_support::read_spreadsheet_fixture("bank-statement.csv")));
  EXPECT_EQ(csv, testing_support::kBankStatementCsv);
  EXPECT_EQ(read(picked("Statement.XLSX", testing_support::read_spreadsheet_fixture("bank-statement.xlsx"))), csv);
  for (const char* kind : {"xls", "xlsm", "xlsb", "ods"}) {
    const std::string fixture = std::string("bank-statement.") + kind;
    EXPECT_EQ(read(picked("statement." + std::string(kind), testing_support::read_spreadsheet_fixture(fixture))), csv)
        << kind;
  }
  // A workbook's failure text comes back as it is.
  EXPECT_EQ(read(picked("notes.xlsx", "just text")), "failed: Couldn't read that spreadsheet: Cannot detect file format");
}

TEST_F(ReadBankFileTest, OtherKindsAreTheirTextWithDamagedBytesReplaced) {
  for (const char* name : {"a.csv", "a.ofx", "a.QFX", "a.qbo", "a.txt"})
    EXPECT_EQ(read(picked(name, "OFXHEADER:100\n")), "OFXHEADER:100\n") << name;
  EXPECT_EQ(read(picked("latin.csv", "caf\xe9,1\n")), "caf\xef\xbf\xbd,1\n");
}

TEST_F(ReadBankFileTest, UnicodeTextIsReadInEveryFormASpreadsheetSavesIt) {
  const std::string text = "Date,Description,Amount\r\n03/01/2025,Caf\xc3\xa9 \xf0\x9f\x8d\xb0,-4.50\r\n";
  // The same text as UTF-16 code units: é is one unit, the cake emoji two.
  std::u16string units = u"Date,Description,Amount\r\n03/01/2025,Caf\u00e9 \U0001F370,-4.50\r\n";
  auto utf16 = [&](bool big_endian, const std::u16string& from) {
    std::string bytes = big_endian ? "\xfe\xff" : "\xff\xfe";
    for (char16_t unit : from) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xff);
      bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  EXPECT_EQ(read(picked("le.csv", utf16(false, units))), text);
  EXPECT_EQ(read(picked("be.txt", utf16(true, units))), text);
  EXPECT_EQ(read(picked("bom.csv", "\xef\xbb\xbf" + text)), text);
  // A lone surrogate and an odd last byte are text that can't be read.
  EXPECT_EQ(read(picked("odd.csv", utf16(false, u"A\xd800" u"B") + "C")), "A\xef\xbf\xbd" "B\xef\xbf\xbd");
}

TEST_F(ReadBankFileTest, OfxFilesAreReadInTheCharacterSetTheyDeclare) {
  const std::string sgml = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\n";
  const std::string latin = "<OFX><NAME>Caf\xe9 M\xe9tro</OFX>\n";
  const std::string utf8 = "<OFX><NAME>Caf\xc3\xa9 M\xc3\xa9tro</OFX>\n";
  const std::string bad = "<OFX><NAME>Caf\xef\xbf\xbd M\xef\xbf\xbdtro</OFX>\n";  // each é a U+FFFD
  auto xml = [](const std::string& declaration) {
    return "<?xml version=\"1.0\" " + declaration + " standalone=\"no\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n";
  };
  struct Case {
    const char* name;
    std::string header;
    std::string body;
    std::string text;  // what follows the header
  };
  const Case cases[] = {
      {"windows.qfx", sgml + "ENCODING:USASCII\r\nCHARSET:1252\r\n\r\n", latin, utf8},
      {"latin.ofx", sgml + "ENCODING:USASCII\r\nCHARSET:8859-1\r\n\r\n", latin, utf8},
      {"latin-named.ofx", sgml + "ENCODING:USASCII\r\nCHARSET:ISO-8859-1\r\n\r\n", latin, utf8},
      // Some banks write the whole header on one line.
      {"one-line.qfx", "OFXHEADER:100 DATA:OFXSGML ENCODING:USASCII CHARSET:1252 ", latin, utf8},
      // Quotes, dashes and the euro sign lie where Latin-1 has control characters.
      {"quotes.qfx", sgml + "CHARSET:8859-1\n\n", "\x93\x80 5\x96\x92s\x94\n",
       "\xe2\x80\x9c\xe2\x82\xac 5\xe2\x80\x93\xe2\x80\x99s\xe2\x80\x9d\n"},
      // A byte the set leaves out: its C1 control in Windows-1252, as browsers
      // read it; U+FFFD in Windows-1253, which has no such rule.
      {"undefined.qfx", sgml + "CHARSET:1252\n\n", "a\x81" "b\n", "a\xc2\x81" "b\n"},
      {"greek.qfx", sgml + "CHARSET:1253\n\n", "\xe1\xd2\n", "\xce\xb1\xef\xbf\xbd\n"},
      {"utf8.ofx", sgml + "ENCODING:UTF-8\r\nCHARSET:NONE\r\n\r\n", utf8, utf8},
      // In a UTF-8 file CHARSET means nothing.
      {"utf8-charset.ofx", sgml + "ENCODING:UTF-8\r\nCHARSET:1252\r\n\r\n", utf8, utf8},
      // No set, or one that isn't known: read as UTF-8, as any other file.
      {"none.ofx", sgml + "ENCODING:USASCII\r\nCHARSET:NONE\r\n\r\n", latin, bad},
      {"unknown.ofx", sgml + "ENCODING:USASCII\r\nCHARSET:KLINGON\r\n\r\n", latin, bad},
      {"not-a-name.ofx", sgml + "CHARSET:../../etc/passwd\r\n\r\n", latin, bad},
      {"xml-windows.ofx", xml("encoding=\"windows-1252\""), latin, utf8},
      {"xml-latin.qfx", xml("encoding = 'ISO-8859-1'"), latin, utf8},
      {"xml-utf8.ofx", xml("encoding=\"UTF-8\""), utf8, utf8},
      {"xml-none.ofx", xml(""), latin, bad},
      // A claim the declaration itself, written in ASCII, belies, and a set in
      // which a run of ASCII may switch what follows.
      {"xml-wide.ofx", xml("encoding=\"UTF-16\""), latin, bad},
      {"xml-stateful.ofx", xml("encoding=\"ISO-2022-JP\""), latin, bad},
      // A byte-order mark outranks what the header says.
      {"marked.ofx", "\xef\xbb\xbf" + sgml + "CHARSET:1252\r\n\r\n", utf8, utf8},
  };
  for (const auto& c : cases) {
    const std::string header = c.header.starts_with("\xef\xbb\xbf") ? c.header.substr(3) : c.header;
    EXPECT_EQ(read(picked(c.name, c.header + c.body)), header + c.text) << c.name;
  }
  // Only a declaration at the start of the file counts.
  EXPECT_EQ(read(picked("latin.csv", "Name\nCHARSET:1252\nCaf\xe9\n")), "Name\nCHARSET:1252\nCaf\xef\xbf\xbd\n");
}

TEST_F(ReadBankFileTest, ChecksRunInOrderExtensionPickedReadSize) {
  const std::string choose = "failed: Choose a CSV, Excel, OFX, QFX, or QBO file.";
  for (const char* name : {"statement.pdf", "statement", ".csv", "statement.", "statement.csv.bak"})
    EXPECT_EQ(read((app.root() / name).string()), choose) << name;  // before the picked check
  EXPECT_EQ(read((app.root() / "never-picked.csv").string()), "failed: " + std::string(app_state::not_picked_text));
  const std::string missing = (app.root() / "gone.csv").string();
  app->picked_paths.add(missing);
  EXPECT_EQ(read(missing), "failed: Couldn't read that file: No such file or directory");
  fs::create_directories(app.root() / "folder.csv");
  app->picked_paths.add((app.root() / "folder.csv").string());
  EXPECT_EQ(read((app.root() / "folder.csv").string()), "failed: Couldn't read that file: Is a directory");
}

TEST_F(ReadBankFileTest, TwentyMegabytesAreReadAndOneByteMoreIsNot) {
  const std::string exactly = picked("big.csv", std::string(lib::kMaxFileBytes, 'x'));
  EXPECT_EQ(read(exactly).get<std::string>().size(), lib::kMaxFileBytes);
  EXPECT_EQ(read(picked("bigger.xlsx", std::string(lib::kMaxFileBytes + 1, 'x'))),
            "failed: That file is larger than 20 MB.");
}

TEST(BankFileExtensionTest, TheTextAfterTheLastDotLowerCased) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/Statement.XLSX", "xlsx"}, {"a.b.csv", "csv"}, {".csv", ""}, {"..csv", "csv"},
      {"noext", ""},                   {"/dir.x/file", ""}, {"file.", ""},
  };
  for (auto [path, extension] : cases) EXPECT_EQ(bank_lines::bank_file_extension(path), extension) << path;
}

}  // namespace
