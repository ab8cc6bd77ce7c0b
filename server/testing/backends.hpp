#pragma once
// The two databases the server can keep its store in, for tests that run
// against each: SQLite in a fresh folder, PostgreSQL in a fresh database of
// the process's cluster.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "store/store.hpp"

namespace server_testing {

enum class Backend { sqlite, postgres };

// For INSTANTIATE_TEST_SUITE_P: "SQLite" or "PostgreSQL".
std::string backend_name(const testing::TestParamInfo<Backend>& info);

// A fresh, migrated store; `folder` holds the SQLite file.
std::unique_ptr<store::Store> fresh_store(Backend backend, const std::filesystem::path& folder);

}  // namespace server_testing
