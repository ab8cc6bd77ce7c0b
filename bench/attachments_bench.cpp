// Figures for attachments and document reading, each beside a plain file copy
// of the same bytes where one applies:
//   - recognising a receipt photo, and a three-page scanned PDF;
//   - attaching a 50 MB file;
//   - storing the 100th different file under one name (99 taken before it);
//   - pdf_text of a 20 MB bytes argument, from the bridge's JSON text on.
// Usage: wendrosil_bench_attachments
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app_state/app_state.hpp"
#include "attachments/folder.hpp"
#include "lib/args.hpp"
#include "lib/config.hpp"
#include "ocr/commands.hpp"
#include "ocr/reader.hpp"
#include "testing/documents.hpp"

#include "bench_support.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::check;
using bench::ms_since;
using json = nlohmann::ordered_json;

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t word = random();
    std::copy_n(reinterpret_cast<const char*>(&word), 8, bytes.begin() + i);
  }
  return bytes;
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

double copy_ms(const fs::path& from, const fs::path& to) {
  auto start = Clock::now();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return ms_since(start);
}

// The median of `runs` timings of `work`.
template <class Work>
double median_ms(int runs, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    work();
    times.push_back(ms_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void print(const char* what, double ms, double beside_ms, const char* beside) {
  std::printf("%-44s %9.1f ms   (%s: %.1f ms)\n", what, ms, beside, beside_ms);
}

}  // namespace

int main() {
  fs::path home = bench::fresh_home();
  app_state::AppState app(lib::build_config());
  fs::path company = home / "Books" / "Acme.wendrosil";
  fs::create_directories(company.parent_path());

  // Recognition.
  fs::path photo = testing_support::ocr_fixture("receipt-photo.jpg");
  double photo_ms = median_ms(5, [&] { check(ocr::document_text_blocking(photo.string()).ok(), "photo"); });
  print("recognising a receipt photo", photo_ms, copy_ms(photo, home / "photo copy.jpg"), "file copy");
  testing_support::write_scanned_pdf(home / "scan.pdf", photo, 3);
  double pdf_ms = median_ms(3, [&] { check(ocr::document_text_blocking((home / "scan.pdf").string()).ok(), "pdf"); });
  print("recognising a three-page scanned PDF", pdf_ms, copy_ms(home / "scan.pdf", home / "scan copy.pdf"), "file copy");

  // Attaching a 50 MB file.
  app_state::Events events;
  fs::path big = home / "big.bin";
  write_file(big, random_bytes(attachments::kMaxAttachmentBytes, 1));
  double plain = copy_ms(big, home / "big copy.bin");
  auto start = Clock::now();
  check(attachments::store_attachment_file(events, company, big.string(), {"Other"}, std::nullopt).ok(), "50 MB");
  print("attaching a 50 MB file", ms_since(start), plain, "file copy");

  // The 100th different file under one name: the 99 taken names are read first.
  fs::path small = home / "scan.pdf";
  for (int n = 1; n < 100; ++n) {
    write_file(small, random_bytes(200'000, 100 + n));
    check(attachments::store_attachment_file(events, company, small.string(), {"Bills"}, "same name").ok(), "store");
  }
  write_file(small, random_bytes(200'000, 999));
  plain = copy_ms(small, home / "small copy.pdf");
  start = Clock::now();
  auto hundredth = attachments::store_attachment_file(events, company, small.string(), {"Bills"}, "same name");
  check(hundredth && hundredth->stored_name == "Bills/same name (100).pdf", "the 100th name");
  print("storing the 100th different 200 kB file", ms_since(start), plain, "file copy");

  // pdf_text of 20 MB of bytes, as the page sends them: a JSON array of numbers.
  std::vector<std::vector<std::string>> pages(40, std::vector<std::string>(30, "Deposit 03/14 ACME SUPPLY 86.20"));
  testing_support::write_text_pdf(home / "statement.pdf", pages);
  std::ifstream in(home / "statement.pdf", std::ios::binary);
  std::string pdf((std::istreambuf_iterator<char>(in)), {});
  // White space before the cross-reference table (its offset moved to match)
  // makes a valid PDF of exactly 20 MiB.
  std::size_t mark = pdf.rfind("startxref\n") + 10;
  std::size_t digits = pdf.find('\n', mark) - mark;
  std::size_t xref = std::stoull(pdf.substr(mark, digits));
  std::size_t padding = lib::kMaxFileBytes - pdf.size();
  std::string moved = std::to_string(xref + padding);
  pdf.replace(mark, digits, moved);
  pdf.insert(xref, std::string(padding - (moved.size() - digits), '\n'));
  std::string body = "{\"bytes\":[";
  for (std::size_t i = 0; i < pdf.size(); ++i) body += (i ? "," : "") + std::to_string(static_cast<unsigned char>(pdf[i]));
  body += "]}";
  start = Clock::now();
  auto answer = bench::call(app, "pdf_text", json::parse(body));
  double bytes_ms = ms_since(start);
  check(answer.ok && answer.value.get<std::string>().find("ACME SUPPLY") != std::string::npos, "pdf_text of 20 MB");
  write_file(home / "statement padded.pdf", pdf);
  print("pdf_text of a 20 MB bytes argument", bytes_ms, copy_ms(home / "statement padded.pdf", home / "p copy.pdf"),
        "file copy");
  fs::remove_all(home);
  return 0;
}
