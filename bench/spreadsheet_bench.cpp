// spreadsheet_to_csv on workbooks of about 20 MB (the most a caller takes), in
// xlsx and xls, beside the time it takes only to unpack the sheet's data, with
// the peak memory of each conversion. Figures only: nothing here passes or fails.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "lib/args.hpp"
#include "shell/bridge.hpp"
#include "spreadsheet/cfb.hpp"
#include "spreadsheet/zip_package.hpp"
#include "testing/workbook_writer.hpp"

namespace {

using testing_support::Bytes;
using testing_support::TestCell;
using Kind = TestCell::Kind;

// A repeatable stream of numbers that don't pack too well.
struct Noise {
  std::uint64_t state = 88172645463325252ull;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// An xlsx of one sheet: a date, a description from a few dozen shared
// strings, two amounts and a reference per row.
Bytes xlsx_of_rows(int rows) {
  auto noise = std::make_shared<Noise>();
  auto row = std::make_shared<int>(0);
  auto sheet = [noise, row, rows]() -> std::string {
    if (*row > rows) return "";
    std::string chunk;
    if (*row == 0) chunk = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int i = 0; i < 2048 && *row < rows; ++i) {
      const std::string r = std::to_string(++*row);
      const std::uint64_t n = noise->next();
      chunk += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"1\"><v>" + std::to_string(44000 + n % 2000) +
               "</v></c><c r=\"B" + r + "\" t=\"s\"><v>" + std::to_string(n % 40) + "</v></c><c r=\"C" + r + "\"><v>" +
               std::to_string(static_cast<double>(n % 10'000'000) / 100) + "</v></c><c r=\"D" + r + "\"><v>" +
               std::to_string((n >> 24) % 100'000) + "</v></c><c r=\"E" + r + "\" t=\"inlineStr\"><is><t>REF" +
               std::to_string(n >> 40) + "</t></is></c></row>";
    }
    if (*row == rows) {
      chunk += "</sheetData></worksheet>";
      ++*row;
    }
    return chunk;
  };
  std::string strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < 40; ++i) strings += "<si><t>Payee number " + std::to_string(i) + "</t></si>";
  strings += "</sst>";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return testing_support::make_zip(
      {{"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + rel +
                           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
       {"xl/workbook.xml", "<workbook xmlns:r=\"" + rel + "\"><sheets><sheet name=\"Lines\" r:id=\"s\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"s\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"t\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"y\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
       {"xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
       {"xl/sharedStrings.xml", strings},
       {"xl/worksheets/sheet1.xml", "", sheet}});
}

// An xls of the same kind of rows, five to a sheet row (an xls sheet has at
// most 65,536 rows): the description as a shared string, the reference as a
// label of its own.
Bytes xls_of_rows(int rows) {
  Noise noise;
  testing_support::TestSheet sheet{"Lines"};
  sheet.cells.reserve(static_cast<std::size_t>(rows) * 5);
  for (int line = 0; line < rows; ++line) {
    const std::string r = std::to_string(line / 5 + 1);
    const int group = line % 5;
    auto column = [group](int offset) { return std::string(1, static_cast<char>('A' + group * 5 + offset)); };
    const std::uint64_t n = noise.next();
    sheet.cells.push_back({column(0) + r, Kind::Date, static_cast<double>(44000 + n % 2000)});
    sheet.cells.push_back({column(1) + r, Kind::Text, 0, "Payee number " + std::to_string(n % 40)});
    sheet.cells.push_back({column(2) + r, Kind::Number, static_cast<double>(n % 10'000'000) / 100 + 0.001});
    sheet.cells.push_back({column(3) + r, Kind::Integer, static_cast<double>((n >> 24) % 100'000)});
    sheet.cells.push_back({column(4) + r, Kind::InlineText, 0, "REF" + std::to_string(n >> 40)});
  }
  return testing_support::write_xls({{sheet}});
}

// Rows to bring a workbook close to 20 MB: one trial, then scaled.
template <class Make>
Bytes about_20_mb(Make make, int trial_rows) {
  const double target = 20.0 * 1024 * 1024 * 0.97;
  Bytes trial = make(trial_rows);
  return make(static_cast<int>(trial_rows * target / static_cast<double>(trial.size())));
}

// Runs `work` in a child process and answers its wall time in ms and the
// child's peak resident memory in MB over that work alone.
struct Measured {
  double ms;
  double peak_mb;      // the process's resident peak during the work
  double baseline_mb;  // its resident size when the work began
  std::string note;
};

long resident_peak_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

Measured in_child(const std::function<std::string()>& work) {
  int fds[2];
  bench::check(pipe(fds) == 0, "pipe");
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak so far is the parent's: start afresh
    const long before = resident_peak_kb();
    const auto start = bench::Clock::now();
    const std::string note = work();
    const double ms = bench::ms_since(start);
    char line[512];
    std::snprintf(line, sizeof line, "%f %f %f %s", ms, resident_peak_kb() / 1024.0, before / 1024.0, note.c_str());
    [[maybe_unused]] auto written = write(fds[1], line, std::strlen(line));
    _exit(0);
  }
  close(fds[1]);
  char line[512] = {};
  [[maybe_unused]] auto got = read(fds[0], line, sizeof line - 1);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  Measured measured{};
  char note[400] = {};
  std::sscanf(line, "%lf %lf %lf %399[^\n]", &measured.ms, &measured.peak_mb, &measured.baseline_mb, note);
  measured.note = note;
  return measured;
}

// The call as the page makes it: the bytes as a JSON array (answered through
// the bridge, which reads that text).
std::string call_text(const Bytes& bytes) {
  std::string text = "{\"bytes\":[";
  text.reserve(bytes.size() * 4 + 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text.push_back(',');
    text += std::to_string(bytes[i]);
  }
  return text + "]}";
}

std::string convert_through_bridge(app_state::AppState& app, const std::string& text) {
  shell::Bridge bridge(app, app::commands());
  app_state::Answer answer = app_state::Answer::failure("no answer");
  bridge.call("spreadsheet_to_csv", text, false, [&](app_state::Answer a) { answer = std::move(a); });
  if (!answer.ok) return "failed: " + answer.value.get<std::string>();
  const auto& csv = answer.value.get_ref<const std::string&>();
  return std::to_string(std::count(csv.begin(), csv.end(), '\n')) + " lines, " +
         std::to_string(csv.size() / (1024 * 1024)) + " MB of CSV";
}

void report(const char* what, const Bytes& bytes, const Measured& unpack, const Measured& convert) {
  std::printf("%s, %.1f MB\n", what, static_cast<double>(bytes.size()) / (1024 * 1024));
  std::printf("  unpacking only       %7.0f ms   peak %5.0f MB (from %4.0f MB)   %s\n", unpack.ms, unpack.peak_mb,
              unpack.baseline_mb, unpack.note.c_str());
  std::printf("  spreadsheet_to_csv   %7.0f ms   peak %5.0f MB (from %4.0f MB)   %s\n", convert.ms, convert.peak_mb,
              convert.baseline_mb, convert.note.c_str());
}

}  // namespace

void keep(const char* folder, const char* name, const Bytes& bytes) {
  if (!folder) return;
  std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// With a folder named, the generated workbooks are also written there.
int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : nullptr;
  bench::fresh_home();
  app_state::AppState app(lib::build_config());
  std::printf("spreadsheet_to_csv, about 20 MB workbooks (peaks are over each step alone)\n");

  const Bytes xlsx = about_20_mb(xlsx_of_rows, 50'000);
  keep(folder, "bench.xlsx", xlsx);
  const Measured xlsx_unpack = in_child([&] {
    auto package = spreadsheet::ZipPackage::open(xlsx);
    auto entry = package->open_entry("xl/worksheets/sheet1.xml");
    std::vector<char> buffer(1 << 20);
    std::uint64_t total = 0;
    for (auto got = (*entry)->read(buffer.data(), buffer.size()); got && *got; got = (*entry)->read(buffer.data(), buffer.size()))
      total += *got;
    return "sheet part " + std::to_string(total / (1024 * 1024)) + " MB unpacked";
  });
  const std::string xlsx_call = call_text(xlsx);  // the page's part: its call's text
  report("xlsx", xlsx, xlsx_unpack, in_child([&] { return convert_through_bridge(app, xlsx_call); }));

  const Bytes xls = about_20_mb(xls_of_rows, 20'000);
  keep(folder, "bench.xls", xls);
  const Measured xls_unpack = in_child([&] {
    auto file = spreadsheet::CompoundFile::open(xls);
    auto stream = file->read_stream(*file->find_stream(u"Workbook"));
    return "workbook stream " + std::to_string(stream->size() / (1024 * 1024)) + " MB read";
  });
  const std::string xls_call = call_text(xls);
  report("xls", xls, xls_unpack, in_child([&] { return convert_through_bridge(app, xls_call); }));
  return 0;
}
