// The zip-based workbooks (xlsx, xlsm, ods) and the zip builder.
#include "testing/workbook_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>

#include "spreadsheet/ooxml.hpp"
#include "testing/workbook_writer_parts.hpp"

namespace testing_support {

using Kind = TestCell::Kind;

// ---- helpers shared with the binary writers ------------------------------------

std::vector<PlacedCell> placed_cells(const TestSheet& sheet) {
  // Each entry points at its cell inside the sheet, so the sheet must outlive the result and its
  // cells must not be added to or moved meanwhile.
  std::vector<PlacedCell> placed;
  for (const auto& cell : sheet.cells) {
    auto ref = spreadsheet::parse_cell_ref(cell.at);
    if (!ref) throw std::invalid_argument("not a cell reference: " + cell.at);
    placed.push_back({ref->row, ref->column, &cell});
  }
  // The writers walk this list once, row by row and left to right, and rely on this order to find
  // gaps. The stable sort leaves two entries for the same cell in the order the test listed them.
  std::stable_sort(placed.begin(), placed.end(), [](const PlacedCell& a, const PlacedCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  return placed;
}

// Gives the shortest text that reads back as the same double, whatever the locale: 0.1 becomes
// "0.1", not a long tail of digits.
std::string number_text(double value) {
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

// These are the two kinds that write_xlsx puts in its shared string table; InlineText keeps its
// text inside the cell.
bool is_shared_string(Kind kind) { return kind == Kind::Text || kind == Kind::RichText; }

// ---- zip -------------------------------------------------------------------------

namespace {

// Overwrites four bytes that are already in the buffer, lowest byte first: 0x00000102 is stored as
// 02 01 00 00.
void patch32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// What the central directory must repeat about a part, kept from the moment the part was written.
struct Written {
  std::uint32_t crc = 0, compressed = 0, size = 0, offset = 0;
  bool stored = false;
};

}  // namespace

// Writes each part as a local header, its name and its data, then a central directory that lists
// them again, then the end record. Sizes and offsets are 32-bit and the part count and name
// lengths 16-bit, with no zip64 records, so archives have to stay within those limits.
Bytes make_zip(const std::vector<ZipPart>& parts) {
  Bytes out;
  std::vector<Written> written;
  for (const auto& part : parts) {
    Written entry;
    entry.offset = static_cast<std::uint32_t>(out.size());
    entry.stored = part.stored;
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    // Method 0 is stored as is, 8 is deflate. The directory entry below has to name the same
    // method.
    put16(out, part.stored ? 0 : 8);
    put16(out, 0);
    put16(out, 0x21);  // 1980-01-01
    // The checksum and both sizes are known only after the data has been written, so zeros hold
    // their place. They are filled in later at +0 (checksum), +4 (compressed size) and +8 (full
    // size).
    const std::size_t sizes_at = out.size();
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put16(out, static_cast<std::uint32_t>(part.name.size()));
    put16(out, 0);
    out.insert(out.end(), part.name.begin(), part.name.end());
    const std::size_t data_at = out.size();

    z_stream z{};
    // Negative window bits ask for a raw deflate stream; zip entries hold no zlib header or
    // trailer.
    if (!part.stored) deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t size = 0;
    // Adds one piece of the part. Checksum and size count the bytes before compression, for stored
    // and deflated parts alike. The last call must pass true, or the deflate stream is left
    // without its end.
    auto feed = [&](const std::string& piece, bool last) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
      size += piece.size();
      if (part.stored) {
        out.insert(out.end(), piece.begin(), piece.end());
        return;
      }
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      z.avail_in = static_cast<uInt>(piece.size());
      std::uint8_t buffer[65536];
      int status;
      // A completely filled buffer means deflate may still hold output, so it is called again. On
      // the last piece the loop also goes on until the stream's end is reported, since finishing
      // can take several rounds.
      do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
      } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
    };
    // A generated part arrives piece by piece until an empty piece ends it, so a huge part needn't
    // exist uncompressed in memory. That empty piece isn't marked as last by the loop, hence the
    // extra call that finishes the stream.
    if (part.generate) {
      for (std::string piece = part.generate(); !piece.empty(); piece = part.generate()) feed(piece, false);
      feed("", true);
    } else {
      feed(part.content, true);
    }
    if (!part.stored) deflateEnd(&z);
    entry.crc = static_cast<std::uint32_t>(crc);
    entry.size = static_cast<std::uint32_t>(size);
    // Counts everything appended since the header and name; for a stored part this equals the full
    // size.
    entry.compressed = static_cast<std::uint32_t>(out.size() - data_at);
    patch32(out, sizes_at, entry.crc);
    patch32(out, sizes_at + 4, entry.compressed);
    patch32(out, sizes_at + 8, entry.size);
    written.push_back(entry);
  }
  // The directory runs in the same order as the parts, so written[i] belongs to parts[i].
  const std::size_t directory_at = out.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& entry = written[i];
    put32(out, 0x02014b50);
    put16(out, 20);
    put16(out, 20);
    put16(out, 0);
    put16(out, entry.stored ? 0 : 8);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, entry.crc);
    put32(out, entry.compressed);
    put32(out, entry.size);
    put16(out, static_cast<std::uint32_t>(parts[i].name.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    // Points back to the part's local header, which is how a reader reaches one part without
    // scanning the others.
    put32(out, entry.offset);
    out.insert(out.end(), parts[i].name.begin(), parts[i].name.end());
  }
  const std::size_t directory_size = out.size() - directory_at;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count appears twice: entries on this disk and entries in all. They agree because the
  // archive is a single piece.
  put16(out, static_cast<std::uint32_t>(parts.size()));
  put16(out, static_cast<std::uint32_t>(parts.size()));
  put32(out, static_cast<std::uint32_t>(directory_size));
  put32(out, static_cast<std::uint32_t>(directory_at));
  put16(out, 0);
  return out;
}

// ---- xlsx ----------------------------------------------------------------------------

namespace {

// Goes byte by byte, which leaves UTF-8 intact because the characters replaced are all ASCII. With
// ooxml_controls, a carriage return becomes _x000D_: seven characters plus the closing NUL,
// exactly the buffer's eight bytes. Tab and newline stay as they are.
std::string xml_escape(std::string_view text, bool ooxml_controls) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (ooxml_controls && static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
          // The way these files keep characters XML can't hold (and CR).
          char escape[8];
          std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string xml_head() { return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"; }

// The numbers are positions in the cellXfs list that write_xlsx emits, so both must change
// together: 1 is format 14, 2 is 164 and 3 is 165. Other kinds carry no style and fall back to
// position 0.
std::string xlsx_style(Kind kind) {
  switch (kind) {
    case Kind::Date: return " s=\"1\"";
    case Kind::CustomDate: return " s=\"2\"";
    case Kind::CustomNumber: return " s=\"3\"";
    default: return "";
  }
}

// The prefix comes with its colon, so "x:" gives <x:t>. Without xml:space, readers may drop blanks
// at either end of the text.
std::string text_element(const std::string& p, std::string_view text) {
  return "<" + p + "t xml:space=\"preserve\">" + xml_escape(text, true) + "</" + p + "t>";
}

}  // namespace

namespace {

// Rich text is split in two runs, the first bold: "abcd" becomes "ab" and "cd", which a reader has
// to join again. The phonetic run after them is a reading aid and not part of the cell's value, so
// "PHONETIC" turning up in a result shows that a reader took too much.
std::string shared_string_xml(const TestCell& cell, const std::string& p) {
  if (cell.kind != Kind::RichText) return "<" + p + "si>" + text_element(p, cell.text) + "</" + p + "si>";
  const std::size_t half = cell.text.size() / 2;
  return "<" + p + "si><" + p + "r><" + p + "rPr><" + p + "b/></" + p + "rPr>" + text_element(p, cell.text.substr(0, half)) +
         "</" + p + "r><" + p + "r>" + text_element(p, cell.text.substr(half)) + "</" + p + "r><" + p + "rPh sb=\"0\" eb=\"1\">" +
         text_element(p, "PHONETIC") + "</" + p + "rPh></" + p + "si>";
}

}  // namespace

// One pass over the sheets builds the sheet parts and, alongside, the content types, the
// workbook's sheet list, its relationships and the shared strings. The closing tags of those
// common parts come after the loop, when everything they list is known.
Bytes write_xlsx(const TestWorkbook& workbook, const XlsxOptions& options) {
  const std::string& p = options.prefix;
  // An empty prefix declares the default namespace. Otherwise the colon is cut off for the
  // declaration: "x:" gives xmlns:x, while the tags keep "x:".
  const std::string ns = p.empty() ? " xmlns=\"" + std::string(kMain) + "\""
                                   : " xmlns:" + p.substr(0, p.size() - 1) + "=\"" + kMain + "\"";
  std::vector<ZipPart> parts;
  std::string types = xml_head() + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                      std::string(options.macro_enabled
                                      ? "application/vnd.ms-excel.sheet.macroEnabled.main+xml"
                                      : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml") +
                      "\"/>";
  std::string workbook_xml = xml_head() + "<" + p + "workbook" + ns + " xmlns:r=\"" + kRelationships + "\">";
  if (workbook.date1904) workbook_xml += "<" + p + "workbookPr date1904=\"1\"/>";
  workbook_xml += "<" + p + "sheets>";
  std::string workbook_rels = xml_head() + "<Relationships xmlns=\"" + std::string(kPackageRelationships) + "\">";
  std::vector<std::string> shared;
  // Keyed by the finished XML and not by the text, so a plain and a rich cell with the same words
  // get separate entries.
  std::map<std::string, std::size_t> shared_index;
  for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
    const TestSheet& sheet = workbook.sheets[s];
    // Counted from 1 and used for the file name, the sheetId and the relationship id, which ties
    // the three together.
    const std::string number = std::to_string(s + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + number +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    workbook_xml += "<" + p + "sheet name=\"" + xml_escape(sheet.name, false) + "\" sheetId=\"" + number + "\"" +
                    (sheet.hidden ? " state=\"hidden\"" : "") + " r:id=\"rId" + number + "\"/>";
    workbook_rels += "<Relationship Id=\"rId" + number + "\" Type=\"" + std::string(kRelationships) +
                     "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
    std::string xml = xml_head() + "<" + p + "worksheet" + ns + "><" + p + "sheetData>";
    const auto placed = placed_cells(sheet);
    std::uint64_t next_row = 0;
    for (std::size_t i = 0; i < placed.size();) {
      const std::uint64_t row = placed[i].row;
      // A row without a number is taken to follow the one before. With references off, rows 1, 2
      // and 5 give a number to row 5 alone, because only there a gap would be lost.
      const bool row_ref = options.with_cell_refs || row != next_row;
      xml += "<" + p + "row" + (row_ref ? " r=\"" + std::to_string(row + 1) + "\"" : "") + ">";
      std::uint64_t next_column = 0;
      for (; i < placed.size() && placed[i].row == row; ++i) {
        const TestCell& cell = *placed[i].cell;
        // The same rule within a row: with A1, B1 and D1 and references off, only D1 names its
        // place. Each row starts again at the first column.
        const bool cell_ref = options.with_cell_refs || placed[i].column != next_column;
        std::string c = "<" + p + "c" + (cell_ref ? " r=\"" + cell.at + "\"" : "") + xlsx_style(cell.kind);
        const std::string v_open = "<" + p + "v>", v_close = "</" + p + "v>";
        const std::string formula = "<" + p + "f>1+1</" + p + "f>";
        switch (cell.kind) {
          case Kind::Text:
          case Kind::RichText: {
            std::string si = shared_string_xml(cell, p);
            // The index offered is the next free one; if the string is already known, emplace
            // keeps the earlier index and nothing is added. Cells with equal strings thus point at
            // one entry.
            auto [found, added] = shared_index.emplace(si, shared.size());
            if (added) shared.push_back(si);
            c += " t=\"s\">" + v_open + std::to_string(found->second) + v_close;
            break;
          }
          case Kind::InlineText:
          // A duration is written as plain inline text here, whereas write_ods gives it a time
          // value.
          case Kind::Duration:
            c += " t=\"inlineStr\"><" + p + "is>" + text_element(p, cell.text) + "</" + p + "is>";
            break;
          case Kind::Boolean: c += " t=\"b\">" + v_open + (cell.flag ? "1" : "0") + v_close; break;
          case Kind::Error: c += " t=\"e\">" + v_open + "#DIV/0!" + v_close; break;
          case Kind::IsoDateTime: c += " t=\"d\">" + v_open + cell.text + v_close; break;
          case Kind::FormulaNumber: c += ">" + formula + v_open + number_text(cell.number) + v_close; break;
          case Kind::FormulaText: c += " t=\"str\">" + formula + v_open + xml_escape(cell.text, true) + v_close; break;
          case Kind::FormulaBoolean: c += " t=\"b\">" + formula + v_open + (cell.flag ? "1" : "0") + v_close; break;
          case Kind::FormulaError: c += " t=\"e\">" + formula + v_open + "#DIV/0!" + v_close; break;
          // A formula without a stored result: there is no value element at all, not an empty one.
          case Kind::FormulaNoValue: c += ">" + formula; break;
          // Date, CustomDate and CustomNumber also end here, with cell.number as the value. Their
          // style alone tells a reader that the number is a date or has a special format.
          default: c += ">" + v_open + number_text(cell.number) + v_close; break;
        }
        xml += c + "</" + p + "c>";
        next_column = placed[i].column + 1;
      }
      xml += "</" + p + "row>";
      next_row = row + 1;
    }
    xml += "</" + p + "sheetData></" + p + "worksheet>";
    parts.push_back({"xl/worksheets/sheet" + number + ".xml", std::move(xml)});
  }
  // The ids continue after the sheets' own: with three sheets, styles are rId4 and shared strings
  // rId5.
  const std::string styles_id = std::to_string(workbook.sheets.size() + 1);
  const std::string strings_id = std::to_string(workbook.sheets.size() + 2);
  workbook_xml += "</" + p + "sheets></" + p + "workbook>";
  workbook_rels += "<Relationship Id=\"rId" + styles_id + "\" Type=\"" + std::string(kRelationships) +
                   "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId" + strings_id + "\" Type=\"" +
                   std::string(kRelationships) + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
  types += "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "<Override PartName=\"/xl/sharedStrings.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
  std::string strings = xml_head() + "<" + p + "sst" + ns + " count=\"" + std::to_string(shared.size()) +
                        "\" uniqueCount=\"" + std::to_string(shared.size()) + "\">";
  for (const auto& si : shared) strings += si;
  strings += "</" + p + "sst>";
  std::string styles = xml_head() + "<" + p + "styleSheet" + ns + "><" + p + "numFmts count=\"2\"><" + p +
                       "numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm\"/><" + p +
                       "numFmt numFmtId=\"165\" formatCode=\"#,##0.00;[Red]-#,##0.00\"/></" + p + "numFmts><" + p +
                       "cellXfs count=\"4\">";
  // Format 14 is built in and needs no definition; 164 and 165 refer to the two format codes
  // declared just above. The order fixes the positions that xlsx_style returns.
  for (const char* id : {"0", "14", "164", "165"}) styles += "<" + p + "xf numFmtId=\"" + id + "\" fontId=\"0\"/>";
  styles += "</" + p + "cellXfs></" + p + "styleSheet>";
  const std::string root_rels = xml_head() + "<Relationships xmlns=\"" + std::string(kPackageRelationships) +
                                "\"><Relationship Id=\"rId1\" Type=\"" + std::string(kRelationships) +
                                "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  std::vector<ZipPart> all = {{"[Content_Types].xml", types}, {"_rels/.rels", root_rels},
                              {"xl/workbook.xml", workbook_xml}, {"xl/_rels/workbook.xml.rels", workbook_rels},
                              {"xl/styles.xml", styles}, {"xl/sharedStrings.xml", strings}};
  for (auto& part : parts) all.push_back(std::move(part));
  return make_zip(all);
}

// ---- ods -----------------------------------------------------------------------------

namespace {

// A paragraph's text as OpenDocument keeps it: runs of spaces after the first
// (and any at the start) as <text:s/>, tabs as <text:tab/>, lines as paragraphs.
std::string ods_paragraphs(std::string_view text) {
  // XML readers of this format collapse blanks, so those that would be lost are written as counted
  // elements. For "  a   b", the leading two become a count of 2, then after the "a" come one real
  // space and a count of 2.
  std::string out = "<text:p>";
  bool at_start = true;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      out += "</text:p><text:p>";
      at_start = true;
      ++i;
    } else if (c == '\t') {
      out += "<text:tab/>";
      at_start = false;
      ++i;
    } else if (c == ' ') {
      size_t run = 0;
      while (i + run < text.size() && text[i + run] == ' ') ++run;
      // A space at the start of a paragraph would be dropped, so none is written literally there.
      // After a tab or other text, the first one can stand as itself.
      size_t literal = at_start ? 0 : 1;
      if (literal) out += ' ';
      if (run > literal) out += "<text:s text:c=\"" + std::to_string(run - literal) + "\"/>";
      i += run;
      at_start = false;
    } else {
      out += xml_escape(std::string_view(&text[i], 1), false);
      at_start = false;
      ++i;
    }
  }
  return out + "</text:p>";
}

// Each result begins with exactly "<table:table-cell", which repeated() relies on. Equal cells
// also have to give equal text, since write_ods compares these strings to find repeats.
std::string ods_cell(const TestCell& cell) {
  const std::string number = number_text(cell.number);
  const std::string float_value = "office:value-type=\"float\" calcext:value-type=\"float\" office:value=\"" + number + "\"";
  const std::string formula = " table:formula=\"of:=1+1\"";
  switch (cell.kind) {
    case Kind::Text:
    case Kind::InlineText:
      return "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">" + ods_paragraphs(cell.text) +
             "</table:table-cell>";
    // The second half sits in a span and a note lies inside the same paragraph. A reader has to
    // join the span's text to the first half but leave "a note" out.
    case Kind::RichText: {
      const std::size_t half = cell.text.size() / 2;
      return "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>" +
             xml_escape(cell.text.substr(0, half), false) + "<text:span text:style-name=\"T1\">" +
             xml_escape(cell.text.substr(half), false) +
             "</text:span><office:annotation><text:p>a note</text:p></office:annotation></text:p></table:table-cell>";
    }
    case Kind::Boolean:
    case Kind::FormulaBoolean:
      return "<table:table-cell" + std::string(cell.kind == Kind::FormulaBoolean ? formula : "") +
             " office:value-type=\"boolean\" calcext:value-type=\"boolean\" office:boolean-value=\"" +
             (cell.flag ? "true" : "false") + "\"><text:p>" + (cell.flag ? "TRUE" : "FALSE") + "</text:p></table:table-cell>";
    // Both kinds carry a formula here, unlike in write_xlsx, where Error has none. The ordinary
    // value type is an empty string; the calcext type and the shown text carry the error.
    case Kind::Error:
    case Kind::FormulaError:
      return "<table:table-cell" + formula +
             " office:value-type=\"string\" office:string-value=\"\" calcext:value-type=\"error\"><text:p>#DIV/0!</text:p>"
             "</table:table-cell>";
    // Dates are taken from cell.text, while write_xlsx takes Date and CustomDate from cell.number.
    // A cell meant for both formats needs both fields filled in to match.
    case Kind::Date:
    case Kind::CustomDate:
    case Kind::IsoDateTime:
      return "<table:table-cell office:value-type=\"date\" calcext:value-type=\"date\" office:date-value=\"" + cell.text +
             "\"><text:p>" + cell.text + "</text:p></table:table-cell>";
    // The text goes into the attribute unchanged, so it must already be in the form a time value
    // takes, such as PT1H30M.
    case Kind::Duration:
      return "<table:table-cell office:value-type=\"time\" calcext:value-type=\"time\" office:time-value=\"" + cell.text +
             "\"><text:p>" + cell.text + "</text:p></table:table-cell>";
    case Kind::FormulaText:
      return "<table:table-cell" + formula + " office:value-type=\"string\" calcext:value-type=\"string\">" +
             ods_paragraphs(cell.text) + "</table:table-cell>";
    case Kind::FormulaNumber:
      return "<table:table-cell" + formula + " " + float_value + "><text:p>" + number + "</text:p></table:table-cell>";
    case Kind::FormulaNoValue: return "<table:table-cell" + formula + "/>";
    default: return "<table:table-cell " + float_value + "><text:p>" + number + "</text:p></table:table-cell>";
  }
}

// Slips the count in right after the tag name: three empty cells become one <table:table-cell
// table:number-columns-repeated="3"/>. Callers pass at least 1, and a single cell stays untouched.
std::string repeated(const std::string& cell, std::uint64_t times) {
  if (times == 1) return cell;
  const std::string tag = "<table:table-cell";
  return tag + " table:number-columns-repeated=\"" + std::to_string(times) + "\"" + cell.substr(tag.size());
}

}  // namespace

// Builds all sheets into one content.xml. Cells are gathered into runs and rows are held back one
// at a time, so that a repeat count can be put on them before they are written.
Bytes write_ods(const TestWorkbook& workbook, const OdsOptions& options) {
  std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
      "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" office:version=\"1.3\">"
      "<office:body><office:spreadsheet>";
  const std::string empty_cell = "<table:table-cell/>";
  for (const TestSheet& sheet : workbook.sheets) {
    content += "<table:table table:name=\"" + xml_escape(sheet.name, false) + "\"" +
               (sheet.hidden ? " table:style-name=\"ta_hidden\"" : "") + "><table:table-column/>";
    const auto placed = placed_cells(sheet);
    std::uint64_t next_row = 0;
    std::string previous_row;
    std::uint64_t previous_repeats = 0;
    // Writes the row held back, with a count if it stands for more than one. Setting the count to
    // zero marks it as empty, so a second call adds nothing.
    auto flush_previous = [&] {
      if (previous_repeats == 0) return;
      std::string row = previous_row;
      if (previous_repeats > 1)
        row.insert(std::string("<table:table-row").size(),
                   " table:number-rows-repeated=\"" + std::to_string(previous_repeats) + "\"");
      content += row;
      previous_repeats = 0;
    };
    // With repeat_equal_cells, a row equal to the one held back only raises its count: two equal
    // rows come out as one with a count of 2. Without the option rows aren't merged, but a gap
    // passed in with a larger count still uses a repeat.
    auto add_row = [&](const std::string& row, std::uint64_t times) {
      if (options.repeat_equal_cells && previous_repeats > 0 && row == previous_row) {
        previous_repeats += times;
        return;
      }
      flush_previous();
      previous_row = row;
      previous_repeats = times;
    };
    for (std::size_t i = 0; i < placed.size();) {
      const std::uint64_t row = placed[i].row;
      // Missing rows have to be written, because rows here carry no numbers. From row 1 to row 5
      // this adds one empty row repeated three times.
      if (row > next_row) add_row("<table:table-row>" + empty_cell + "</table:table-row>", row - next_row);
      std::string xml = "<table:table-row>";
      std::uint64_t column = 0;
      std::string run;
      std::uint64_t run_length = 0;
      auto flush_run = [&] {
        if (run_length) xml += repeated(run, run_length);
        run_length = 0;
      };
      for (; i < placed.size() && placed[i].row == row; ++i) {
        // Cells carry no position either, so a gap is filled with empty ones: between A1 and D1
        // they are repeated twice. The run before it must be written first to keep the order.
        if (placed[i].column > column) {
          flush_run();
          xml += repeated(empty_cell, placed[i].column - column);
        }
        const std::string cell = ods_cell(*placed[i].cell);
        // The column check keeps a second entry for the same cell from being counted as its
        // right-hand neighbour. After a gap the run is already empty, so equal cells on both sides
        // of it stay apart.
        if (options.repeat_equal_cells && run_length && cell == run && placed[i].column == column) {
          ++run_length;
        } else {
          flush_run();
          run = cell;
          run_length = 1;
        }
        column = placed[i].column + 1;
      }
      // The last run is still waiting here and would otherwise be missing from the row.
      flush_run();
      add_row(xml + "</table:table-row>", 1);
      next_row = row + 1;
    }
    // Imitates the long tail of blank rows a sheet may end with, as one repeated row 1024 columns
    // wide. A count of zero adds none.
    if (sheet.trailing_empty_rows)
      add_row("<table:table-row><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>",
              sheet.trailing_empty_rows);
    // The sheet's last row is still held back; it must go out before the table closes.
    flush_previous();
    content += "</table:table>";
  }
  content += "</office:spreadsheet></office:body></office:document-content>";
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
      "<manifest:file-entry manifest:full-path=\"/\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>";
  // OpenDocument wants the mimetype part first and uncompressed, so the type can be read straight
  // from the file's start: after 30 header bytes and the 8-letter name, it begins at byte 38.
  return make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", nullptr, true},
                   {"content.xml", content},
                   {"META-INF/manifest.xml", manifest}});
}

}  // namespace testing_support
