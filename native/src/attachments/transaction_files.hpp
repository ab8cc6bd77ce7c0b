#pragma once
// Files attached to a transaction: where each is stored in the attachments
// folder (named after the transaction), and the files that come with a
// transaction as it is saved. Those are checked before the save's write
// begins, copied and recorded inside that write, and taken out of the folder
// again when the write doesn't commit, so a save that fails leaves neither a
// row nor a file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "attachments/folder.hpp"
#include "db/connection.hpp"
#include "lib/result.hpp"
#include "shell/events.hpp"
#include "sync/write.hpp"

namespace lib {
class App;
}

namespace attachments {

// Copies the file at `path` into the folder under the name of the saved
// transaction it belongs to, read on `connection`. Refused when there is no
// such transaction.
lib::Result<StoredFile> store_transaction_file(db::Connection& connection, shell::Events& events,
                                               const std::filesystem::path& company_path,
                                               std::int64_t transaction_id, const std::string& path);

// A file the user picked for a transaction that is being saved.
struct NewAttachment {
  std::string path;
  bool email_with = false;  // ticked to go with the document's e-mail
};

// Reads [{path, emailWith?}, …]; the failure is the reader's description.
lib::Result<std::vector<NewAttachment>> read_new_attachments(const nlohmann::ordered_json& list);

// Refuses the first file the user didn't choose in a panel or drop.
lib::Status check_picked(lib::App& app, const std::vector<NewAttachment>& files);

// The files a save copied into the attachments folder. Unless kept, once the
// write committed, they are removed when this goes. A file whose content was
// already stored under its name was not copied, and stays.
class CopiedFiles {
 public:
  explicit CopiedFiles(std::filesystem::path company_path) : company_path_(std::move(company_path)) {}
  CopiedFiles(CopiedFiles&& other) noexcept
      : company_path_(std::move(other.company_path_)), stored_names_(std::exchange(other.stored_names_, {})) {}
  CopiedFiles& operator=(CopiedFiles&&) = delete;
  ~CopiedFiles();

  const std::filesystem::path& company_path() const { return company_path_; }
  void add(const StoredFile& stored);
  void keep() { stored_names_.clear(); }

 private:
  std::filesystem::path company_path_;
  std::vector<std::string> stored_names_;
};

// Where a write's files go: the open company's folder, with what was copied
// so far. `copied` is null when the command has no files to store.
struct FileSink {
  shell::Events& events;
  CopiedFiles* copied = nullptr;
};

// Before a write that stores files begins: the open company's folder for
// them (refused as the write gate refuses), none when there are no files.
lib::Result<std::optional<CopiedFiles>> prepare_copies(lib::App& app, bool any_files);

// Inside the command's open write, once the transaction is stored: copies
// each file into the folder and records its row with the write's ids.
lib::Status attach_in_write(syncing::Write& write, FileSink sink, std::int64_t transaction_id,
                            const std::vector<NewAttachment>& files);

}  // namespace attachments
