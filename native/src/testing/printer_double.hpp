#pragma once
// Stands in for the window's printer, which needs a display (and, for the
// print dialog, a person): it keeps the jobs it is handed, or refuses them all.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_state/window_services.hpp"

namespace testing_support {

class RecordingPrinterDouble : public app_state::Printer {
 public:
  std::vector<app_state::PrintJob> jobs;
  std::vector<std::filesystem::path> pdfs;
  std::optional<std::string> refusal;

  lib::Status print(app_state::PrintJob job) override {
    if (refusal) return lib::fail(*refusal);
    jobs.push_back(std::move(job));
    return {};
  }
  lib::Status save_pdf(std::filesystem::path target) override {
    if (refusal) return lib::fail(*refusal);
    pdfs.push_back(std::move(target));
    return {};
  }
};

}  // namespace testing_support
