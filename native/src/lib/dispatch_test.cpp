/*
 * Checks the command table and the path of a call from its name to its single answer. Calls go in
 * through dispatch itself, through the call_command helper, or through the bridge that serves the
 * page, and an AnswerCatcher records the reply, how many came and on which thread. Direct commands
 * must answer before dispatch returns, while task commands answer later from another thread, so
 * their tests wait before looking at the result. Apart from the two name lists, which are
 * constant, each test sets up what it needs, including its own TestApp where an application is
 * required.
 */
#include "lib/dispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include "lib/app.hpp"
#include "shell/bridge.hpp"
#include "testing/test_app.hpp"

namespace {

using json = nlohmann::ordered_json;
using testing_support::AnswerCatcher;
using testing_support::call_command;
using testing_support::TestApp;

// Names expected to answer at once on the caller's thread. A command that is added, renamed or
// moved between direct and task must be changed here as well as in the table, or the comparison of
// the sets fails.
const std::set<std::string> direct_commands = {
    "account_key_fingerprint", "account_key_post_quantum", "account_set_server", "account_status",
    "compose_email", "daily_backup_state", "file_size", "finish_welcome", "forget_recent_company", "installed_update",
    "is_first_launch", "locked_company", "open_url", "page_storage", "print_window", "read_bank_file", "recent_companies",
    "restart_for_update", "secure_decrypt", "spreadsheet_to_csv", "sync_soon", "take_opened_file",
    "unlock_company_file", "write_csv_file", "write_payment_file", "you_settings",
};

// Names expected to answer from a task. The list is kept by hand and apart from the table, so that
// an accidental change of a command's kind shows up as a difference.
const std::set<std::string> task_commands = {
    "account_change_password", "account_forgot_password", "account_reset_password", "account_set_up_key",
    "account_sign_in", "account_sign_out", "account_signup_info", "add_attachment", "add_payee_attachment",
    "attach_statement", "backup_now", "change_transaction_dates", "check_books", "check_for_update",
    "close_backup_view", "current_company", "delete_bank_lines", "delete_budget", "delete_inventory_count",
    "delete_pay_run", "delete_purchase_order", "delete_transaction", "email_attachment_paths",
    "encrypt_company_file", "exclude_bank_lines", "expense_to_bill", "finish_reconciliation",
    "import_bank_lines", "inspect_backup", "list_backups", "match_bank_lines", "merge_accounts",
    "merge_bank_line", "merge_payees", "move_company_file", "new_company_file", "new_row_id", "number_checks",
    "open_attachment", "open_company_file", "open_payee_attachment", "open_statement", "pdf_text",
    "people_accept", "people_give_key", "people_invite", "people_waiting_keys", "pick_open_paths",
    "pick_save_path", "read_attachment", "read_document", "record_ach_batch", "remove_attachment",
    "remove_payee_attachment", "rename_recent_company", "replace_transactions", "restore_backup",
    "restore_backup_as", "save_budget", "save_company_copy", "save_inventory_count", "save_page_pdf",
    "save_pay_run", "save_purchase_order", "save_stock_change", "save_together", "save_transaction",
    "save_transactions", "secure_ask_each_time", "secure_change_password", "secure_enable", "secure_encrypt",
    "secure_lock", "secure_status", "secure_unlock", "send_feedback", "server_request", "set_page_storage",
    "set_you_settings",
    "show_attachments_folder", "sync_now", "sync_open_shared", "sync_share", "sync_shared_companies",
    "sync_status", "undo_bank_import", "undo_reconciliation", "unmatch_bank_line", "view_backup",
    "void_transaction",
};

// One of the argument reader's failure texts.
bool is_argument_failure(const lib::Answer& answer) {
  // The type is tested first because get<std::string>() throws when the value is not a string.
  if (answer.ok || !answer.value.is_string()) return false;
  auto text = answer.value.get<std::string>();
  // The small c matters: "command new_row_id missing required key table" is an argument failure,
  // while "Command sync_nows not found" and the ACL refusal begin with a capital and are not.
  return text.starts_with("command ") || text.starts_with("invalid args ");
}

TEST(DispatchTest, TableHoldsExactly116NamesAnsweredAsListed) {
  const auto& table = lib::command_table();
  ASSERT_EQ(table.size(), 116u);
  // A set swallows repeated names, so these sizes also reveal a name written twice in the lists
  // above. Together 26 and 90 make the 116 entries of the table.
  ASSERT_EQ(direct_commands.size(), 26u);
  ASSERT_EQ(task_commands.size(), 90u);

  std::set<std::string> direct, tasks;
  for (const auto& command : table) {
    auto& group = command.answered == lib::Answered::Directly ? direct : tasks;
    // insert reports false in second when the name is already there, which catches a duplicate of
    // the same kind.
    EXPECT_TRUE(group.insert(std::string(command.name)).second) << "twice in the table: " << command.name;
    // Compares addresses, not contents: the lookup must return this very entry of the table. With
    // a name present twice, at least one of the two entries would fail here.
    EXPECT_EQ(lib::find_command(command.name), &command) << command.name;
  }
  EXPECT_EQ(direct, direct_commands);
  EXPECT_EQ(tasks, task_commands);
}

TEST(DispatchTest, NamesAreSnakeCaseOf8To24Bytes) {
  std::set<std::string> shortest, longest;
  for (const auto& command : lib::command_table()) {
    std::string name(command.name);
    EXPECT_GE(name.size(), 8u) << name;
    EXPECT_LE(name.size(), 24u) << name;
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
        << name;
    // The names at both limits are collected and compared below, so a new command of exactly 8 or
    // 24 characters has to be added there even though its length is allowed.
    if (name.size() == 8) shortest.insert(name);
    if (name.size() == 24) longest.insert(name);
  }
  EXPECT_EQ(shortest, (std::set<std::string>{"sync_now", "pdf_text", "open_url"}));
  EXPECT_EQ(longest, (std::set<std::string>{"account_key_post_quantum", "change_transaction_dates"}));
}

// Each name is tried twice. The dispatcher must return false and leave the reply unused; the
// bridge must then turn such a refusal into exactly one failure.
TEST(DispatchTest, NearMissesAreNotFoundWithTheNameAsSent) {
  TestApp app;
  shell::Bridge bridge(*app);
  const std::string near_misses[] = {
      "sync_nows",                  // an added letter
      "sync_soonn",                 //
      "Sync_soon",                  // the case of a letter
      "FILE_SIZE",                  //
      "file_size ",                 // a trailing blank
      " file_size",                 // a leading blank
      "sync_no",                    // seven characters: a prefix of sync_now
      "pdf_tex",                    //
      "account_key_post_quantumm",  // 25 characters
      "account_key",                // a prefix of a longer name
      "",                           //
  };
  for (const auto& name : near_misses) {
    EXPECT_EQ(lib::find_command(name), nullptr) << '"' << name << '"';

    AnswerCatcher dispatched;
    lib::CallArgs args;
    EXPECT_FALSE(lib::dispatch(*app, {name, args, dispatched.reply(), lib::Origin::Page})) << name;
    EXPECT_EQ(dispatched.count(), 0) << "the dispatcher must leave the answer to the shell: " << name;

    AnswerCatcher answered;
    bridge.call(name, "{}", false, answered.reply());
    auto answer = answered.wait();
    ASSERT_TRUE(answer) << name;
    EXPECT_FALSE(answer->ok);
    // The name is repeated unchanged, blanks included: " file_size" gives "Command  file_size not
    // found" with two spaces.
    EXPECT_EQ(answer->value, json("Command " + name + " not found"));
    EXPECT_EQ(answered.count(), 1);
  }
}

TEST(DispatchTest, DirectCommandAnswersBeforeDispatchReturnsOnTheCallersThread) {
  TestApp app;
  AnswerCatcher catcher;
  EXPECT_TRUE(lib::dispatch(*app, {"is_first_launch", {}, catcher.reply(), lib::Origin::Page}));
  // There is deliberately no wait before this check: the count can be 1 here only if the reply ran
  // before dispatch returned.
  EXPECT_EQ(catcher.count(), 1);
  EXPECT_EQ(catcher.thread(), std::this_thread::get_id());
  EXPECT_EQ(catcher.wait()->value, json(false));
}

TEST(DispatchTest, TaskCommandIsAnsweredOnceFromAnotherThread) {
  TestApp app;
  AnswerCatcher catcher;
  lib::CallArgs args;
  args.object = {{"table", "accounts"}};
  EXPECT_TRUE(lib::dispatch(*app, {"new_row_id", args, catcher.reply(), lib::Origin::Page}));
  auto answer = catcher.wait();
  ASSERT_TRUE(answer);
  // Read after wait, since the answering thread is known only once the reply has run. The test
  // leaves open whether the command succeeds; it concerns the thread and the single answer.
  EXPECT_NE(catcher.thread(), std::this_thread::get_id());
  EXPECT_EQ(catcher.count(), 1);
}

TEST(DispatchTest, TaskReadsItsArgumentsAndAnswersTheirFailure) {
  TestApp app;
  AnswerCatcher catcher;
  lib::CallArgs args;
  args.object = {{"table", 5}};
  // True means that the call was taken, not that it succeeded. The wrong type of table is found in
  // the task, so the failure arrives through the reply and from another thread.
  EXPECT_TRUE(lib::dispatch(*app, {"new_row_id", args, catcher.reply(), lib::Origin::Page}));
  auto answer = catcher.wait();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value,
            json("invalid args `table` for command `new_row_id`: invalid type: integer `5`, expected a string"));
  EXPECT_NE(catcher.thread(), std::this_thread::get_id());
}

TEST(DispatchTest, OpenCompanyFileReadsForceAsOptionalAndPathAsRequired) {
  TestApp app;
  // Covers force left out, given as null and given as true, the last with an unknown key that must
  // be ignored.
  for (json args : {json{{"path", "/tmp/a.wsl"}}, json{{"path", "/tmp/a.wsl"}, {"force", nullptr}},
                    json{{"path", "/tmp/a.wsl"}, {"force", true}, {"unknown", 1}}}) {
    auto answer = call_command(*app, "open_company_file", args);
    ASSERT_TRUE(answer);
    // Opening the file may still fail for other reasons, so the test asks only that the failure,
    // if there is one, is not about the arguments.
    EXPECT_FALSE(is_argument_failure(*answer)) << args << " answered " << answer->value;
  }
  auto missing = call_command(*app, "open_company_file", {{"force", true}});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->ok);
  EXPECT_EQ(missing->value, json("command open_company_file missing required key path"));
}

TEST(DispatchTest, UnbuiltCommandsSayTheyAreNotAvailableYet) {
  auto answer = lib::not_available_yet(*TestApp(), lib::Args(json::object()));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "This isn't available yet.");

  // Whatever is still waiting for its subsystem says so, directly or from its task.
  TestApp app;
  using HandlerFunction = lib::Result<json> (*)(lib::App&, const lib::Args&);
  for (const auto& command : lib::command_table()) {
    // target returns null unless the handler holds a plain function pointer of exactly this type,
    // so a handler stored as a lambda is passed over. The pointer must be checked before it is
    // followed.
    auto* function = command.handler.target<HandlerFunction>();
    // Commands that declare arguments are skipped: called here without any, they could fail their
    // argument check before the handler is reached.
    if (!function || *function != &lib::not_available_yet || !command.args.empty()) continue;
    // Its refusal for calls from the page has a different text, checked in the next test.
    if (command.name == "account_set_server") continue;
    auto reply = call_command(*app, std::string(command.name));
    ASSERT_TRUE(reply) << command.name;
    EXPECT_FALSE(reply->ok) << command.name;
    EXPECT_EQ(reply->value, json("This isn't available yet.")) << command.name;
  }
}

TEST(DispatchTest, AccountSetServerIsRefusedFromThePageButReachableInternally) {
  TestApp app;
  json args = {{"url", "https://elsewhere.example"}};
  auto from_page = call_command(*app, "account_set_server", args, lib::Origin::Page);
  // The name exists in the table, so the call is answered with a refusal rather than reported as
  // not found.
  ASSERT_TRUE(from_page);
  EXPECT_FALSE(from_page->ok);
  EXPECT_EQ(from_page->value, json("Command account_set_server not allowed by ACL"));

  auto internal = call_command(*app, "account_set_server", args, lib::Origin::Internal);
  ASSERT_TRUE(internal);
  // Only the refusal is ruled out; what the command itself answers is left open.
  EXPECT_NE(internal->value, json("Command account_set_server not allowed by ACL"));

  // The page reaches the dispatcher through the bridge, which marks its calls.
  shell::Bridge bridge(*app);
  AnswerCatcher catcher;
  // The bridge takes the arguments as JSON text and is given no origin, so the refusal shows that
  // it passes the call on as one from the page.
  bridge.call("account_set_server", args.dump(), false, catcher.reply());
  EXPECT_EQ(catcher.wait()->value, json("Command account_set_server not allowed by ACL"));
}

TEST(DispatchTest, ManyTasksRunAtOnceEachWithItsOwnAnswer) {
  TestApp app;
  std::vector<AnswerCatcher> catchers(50);
  for (size_t i = 0; i < catchers.size(); ++i) {
    // Left empty for even calls, which must therefore fail for the missing table: call 0 fails its
    // check, call 1 passes it, and so on, 25 of each.
    lib::CallArgs args;
    // Every other call fails its argument check, so answers differ per call.
    if (i % 2) args.object = {{"table", "accounts"}};
    ASSERT_TRUE(lib::dispatch(*app, {"new_row_id", args, catchers[i].reply(), lib::Origin::Page}));
  }
  // Waits in the order of sending, though the tasks may finish in any order. An answer delivered
  // to a neighbouring call would show up as the wrong kind for its index.
  for (size_t i = 0; i < catchers.size(); ++i) {
    auto answer = catchers[i].wait();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(catchers[i].count(), 1);
    if (i % 2)
      EXPECT_FALSE(is_argument_failure(*answer)) << answer->value;
    else
      EXPECT_EQ(answer->value, json("command new_row_id missing required key table"));
  }
}

}  // namespace
