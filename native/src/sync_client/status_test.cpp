/*
 * Runs sync_status on companies no pass has reported on, changing the sync tables with plain SQL
 * between calls, so no server or real sharing is involved.
 */
#include "sync_client/status.hpp"

#include <gtest/gtest.h>

#include "testing/open_company_test.hpp"

namespace {

using json = nlohmann::ordered_json;

// Compared as dumped text, so the order of the keys is checked along with their values.
const json kOff = json::parse(
    R"({"shared":false,"state":"off","waiting":0,"synced_at":null,"message":null,"role":null,"waiting_since":null})");

class SyncStatusCommand : public testing_support::OpenCompanyTest {};

TEST_F(SyncStatusCommand, IsOffWithoutACompanyOrWhileTheCompanyIsntShared) {
  EXPECT_EQ(ok("sync_status").dump(), kOff.dump());
  open_company_at(app.root() / "Books" / "Acme.wendrosil");
  EXPECT_EQ(ok("sync_status").dump(), kOff.dump());
}

TEST_F(SyncStatusCommand, ASharedCompanyIsWaitingSinceItsOldestUnsentChangeUntilAPassReports) {
  open_company_at(app.root() / "Books" / "Acme.wendrosil");
  // Setting the flag by hand is enough to make the file count as shared.
  exec("UPDATE sync_state SET capture = 1 WHERE id = 1");
  json status = ok("sync_status");
  EXPECT_EQ(status["shared"], true);
  EXPECT_EQ(status["state"], "waiting");
  EXPECT_EQ(status["waiting"], 0);
  EXPECT_EQ(status["waiting_since"], nullptr);

  // The later stamp goes in first, so the expected answer has to come from the smallest stamp and
  // not from the first row.
  exec("INSERT INTO sync_outbox (stamp, table_name, row_key, doc, action) VALUES "
       "('2026-12-17T10:00:02Z', 'payees', '[5]', '{}', 'insert'), "
       "('2026-12-17T10:00:01Z', 'payees', '[4]', '{}', 'insert')");
  EXPECT_EQ(ok("sync_status")["waiting_since"], "2026-12-17T10:00:01Z");
}

}  // namespace
