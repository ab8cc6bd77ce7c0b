#pragma once
// The snapshot a joining computer starts from: a copy of the company file
// made by the database, cleaned of everything that belongs to this computer
// only, written as a company file keyed with the shared file key and sealed
// with the company sync key a piece at a time (sealed_file.hpp) before it is
// sent from the file: the copy is never held in memory.
#include <cstdint>
#include <filesystem>
#include <string>

#include "cipher/keyed.hpp"
#include "db/pool.hpp"
#include "lib/result.hpp"

namespace app_state {
class AppState;
}

namespace sync_client {

inline constexpr const char* kSnapshotRefusedText = "The server didn't take the snapshot.";

// Uploads a snapshot of the company at `path`. Nothing is sent (and nothing
// fails) when the copy holds changes not yet sent. Only after the server took
// it is the company file's snapshot_seq moved on.
lib::Status upload_snapshot(app_state::AppState& app, const std::filesystem::path& path, const db::Pool& pool,
                            const cipher::Key& sync_key, const std::string& company_ref, std::int64_t device);

// Cleans a copy of a company file into what every member may get: no change
// sets, id counters, notes, drafts, feeds, key holders, taken-back changes or
// audit history of this computer, computer number 0, no person's name, and
// snapshot_seq at its own last_seq. Rows of shared tables stay as they are.
lib::Status clean_snapshot_copy(db::Connection& copy);

// Binds the file to the signed-in account when it isn't bound yet. Never fails.
void claim_shared_company(const app_state::AppState& app, const db::Pool& pool);

// Seals `buffer[kNonceSize, size - kTagSize)` where it lies: the buffer ends
// as nonce, ciphertext and tag, the form open_with_key reads.
void seal_in_place(const cipher::Key& key, std::string& buffer);
// The opposite: on success the plaintext lies at `buffer[kNonceSize, size -
// kTagSize)`.
bool open_in_place(const cipher::Key& key, std::string& buffer);

}  // namespace sync_client
