// Every command the page can call: its exact name, whether it is answered at once
// or by a task, its arguments in the order they are read, and its handler.
// Commands whose subsystem is not built yet answer "This isn't available yet.".
#include "account/account_config.hpp"
#include "account/feedback.hpp"
#include "account/open_url.hpp"
#include "account/password_commands.hpp"
#include "account/server_request.hpp"
#include "account/sign_in_commands.hpp"
#include "accounts/merge_accounts.hpp"
#include "attachments/commands.hpp"
#include "attachments/folder.hpp"
#include "bank_lines/import.hpp"
#include "bank_lines/line_commands.hpp"
#include "bank_lines/read_bank_file.hpp"
#include "bank_lines/unmatch.hpp"
#include "books_check/books_check.hpp"
#include "budgets/budgets.hpp"
#include "company/backup_commands.hpp"
#include "company/backup_view.hpp"
#include "company/commands.hpp"
#include "company/encrypt.hpp"
#include "company/move_copy.hpp"
#include "company/opened_file.hpp"
#include "company/recent.hpp"
#include "contacts/merge_payees.hpp"
#include "inventory/counts.hpp"
#include "inventory/stock_changes.hpp"
#include "ledger/ach.hpp"
#include "ledger/checks.hpp"
#include "ledger/commands.hpp"
#include "ledger/payroll.hpp"
#include "ledger/reconcile.hpp"
#include "ledger/saves.hpp"
#include "lib/dispatch.hpp"
#include "lib/own_commands.hpp"
#include "lib/print_window.hpp"
#include "mail/compose_email.hpp"
#include "mail/save_page_pdf.hpp"
#include "ocr/commands.hpp"
#include "picked/panels.hpp"
#include "picked/user_files.hpp"
#include "purchase_orders/purchase_orders.hpp"
#include "secure/lock.hpp"
#include "secure/locked.hpp"
#include "secure/protected_values.hpp"
#include "secure/protection.hpp"
#include "secure/unlock.hpp"
#include "spreadsheet/commands.hpp"
#include "sync/loop.hpp"
#include "sync/status.hpp"
#include "sync_client/open_shared.hpp"
#include "sync_client/people.hpp"
#include "sync_client/share.hpp"
#include "sync/write.hpp"
#include "updates/commands.hpp"
#include "writes/writes.hpp"
#include "you/commands.hpp"

namespace lib {

namespace {

// Shorthands for the second field of a row. Being answered directly doesn't mean the work is
// quick: unlock_company_file is a Direct row and needs OffMainThread because of its key
// derivations.
constexpr auto Direct = Answered::Directly;
constexpr auto Task = Answered::AsTask;
// Gives a name to the bare true that ends some rows. Rows that leave it out take the field's
// default. In this table it stands only on Direct rows, the ones whose work would otherwise hold
// up the window's main thread.
constexpr bool OffMainThread = true;

// A required text: an absent key, a null or a value of another type ends the call before the
// handler runs. As in all these helpers, the spec keeps a view of the key and not a copy, so the
// key must outlive the table; the string literals used below do.
ArgSpec text(std::string_view key) { return {key, ArgType::Text}; }
// Absent and null both pass, and the handler reads them as none with optional_text. Optional
// doesn't loosen the type: a `reason` of 3 sent to void_transaction is still refused with "invalid
// type: integer `3`, expected a string".
ArgSpec maybe_text(std::string_view key) { return {key, ArgType::Text, true}; }
// Only a whole JSON number within 64 signed bits passes. The text "5" is refused, and so is 2.0,
// which counts as floating point; 9223372036854775808, one above the largest value, is refused as
// an invalid value.
ArgSpec integer(std::string_view key) { return {key, ArgType::Integer}; }
// For an id or count that the page may leave out, as with the `count` of new_row_id. What an
// absent number means is for the handler to decide, since the check supplies no default.
ArgSpec maybe_integer(std::string_view key) { return {key, ArgType::Integer, true}; }
// Leaving the key out is a failure and doesn't read as false, so the page has to state its choice,
// as with `emailCode` in people_invite.
ArgSpec boolean(std::string_view key) { return {key, ArgType::Boolean}; }
// Gives the handler three cases through optional_boolean: true, false and none. A handler that
// wants a default for none, such as for `force` in open_company_file, has to apply it itself.
ArgSpec maybe_boolean(std::string_view key) { return {key, ArgType::Boolean, true}; }
// Every element is held to the same rule as a single integer, and the first that breaks it is the
// one described: [1,"2"] answers "invalid type: string "2", expected i64". One bad element refuses
// the whole call, so no handler sees part of a list.
ArgSpec integers(std::string_view key) { return {key, ArgType::IntegerList}; }
// Args has no optional reader for lists: texts answers an empty list for an absent or null key. A
// handler that reads only through texts therefore can't tell an omitted list from an empty one.
ArgSpec maybe_texts(std::string_view key) { return {key, ArgType::TextList, true}; }
// A null among the texts is refused, so ["a", null] fails with "invalid type: null, expected a
// string". Use nullable_texts where gaps have to be kept.
ArgSpec texts(std::string_view key) { return {key, ArgType::TextList}; }
// Lets ["a", null] through, so a handler can answer position by position for a column with gaps.
// Args has no typed reader for this kind: the handler gets the list through json and has to test
// each element for null before taking its text.
ArgSpec nullable_texts(std::string_view key) { return {key, ArgType::NullableTextList}; }
// A command with exactly one Bytes argument can be sent a file's raw body in place of JSON.
// Declaring a second one would end that, because take_file_body couldn't tell where the body
// belongs. The check doesn't refuse a file for its size; a handler learns of that by reading with
// file_bytes.
ArgSpec bytes(std::string_view key) { return {key, ArgType::Bytes}; }
// For a command that can also get its input another way: pdf_text takes `path` or `bytes`. As both
// are optional, a call with neither, or with both, passes the check, and the handler has to settle
// it. When the body is a raw file, `path` reads as absent.
ArgSpec maybe_bytes(std::string_view key) { return {key, ArgType::Bytes, true}; }
// The check goes no further than the value being a JSON object; its fields are left to the
// subsystem's own reader. The name serves only the failure text: a `budget` of 5 answers "invalid
// type: integer `5`, expected struct BudgetInput", while an unnamed record, such as `changes` in
// set_page_storage, answers "expected a map".
ArgSpec record(std::string_view key, std::string_view name = {}) { return {key, ArgType::Record, false, name}; }
// Each element has to be an object, and the first that isn't is described with the given name:
// [1,2] under the name Write answers "invalid type: integer `1`, expected struct Write". This
// helper and record fix the argument as required, so the optional records below, such as `payment`
// in expense_to_bill, are written out in full.
ArgSpec records(std::string_view key, std::string_view name = {}) { return {key, ArgType::RecordList, false, name}; }
// No type is refused, but the key itself is still required. The handler has to examine the shape
// itself: save_together, for one, takes either objects or lists in its `writes`.
ArgSpec any_json(std::string_view key) { return {key, ArgType::Json}; }
// The loosest kind: neither absence nor any type is refused. Args::json answers null for an absent
// key, which a handler can't tell from a null that was sent, so the two should mean the same to
// it.
ArgSpec maybe_json(std::string_view key) { return {key, ArgType::Json, true}; }

const Handler later = not_available_yet;

// A row is the name, how it is answered, the arguments, the handler and, where needed,
// OffMainThread. The order of arguments is part of the behavior, since the first failure is the
// answer: merge_accounts called with only a wrong `intoId` reports the missing `fromId`. Names and
// keys have to match the page's spelling exactly, including case. A key here also has to match the
// one its handler reads, because the typed readers count on the check having passed for that very
// key. The groups are for the reader and have no effect.
std::vector<Command> build_table() {
  return {
      // Company file store
      {"backup_now", Task, {}, company::backup_now},
      {"close_backup_view", Task, {}, company::close_backup_view},
      {"current_company", Task, {}, company::current_company},
      {"daily_backup_state", Direct, {}, company::daily_backup_state},
      {"encrypt_company_file", Task, {}, company::encrypt_company_file},
      {"forget_recent_company", Direct, {text("path")}, company::forget_recent_company},
      {"inspect_backup", Task, {text("path")}, company::inspect_backup},
      {"list_backups", Task, {}, company::list_backups},
      {"move_company_file", Task, {text("folder")}, company::move_company_file},
      {"new_company_file", Task, {text("path"), text("name")}, company::new_company_file},
      {"new_row_id", Task, {text("table"), maybe_integer("count")}, syncing::new_row_id},
      {"open_company_file", Task, {text("path"), maybe_boolean("force")}, company::open_company_file},
      {"recent_companies", Direct, {}, company::recent_companies},
      {"rename_recent_company", Task, {text("name")}, company::rename_recent_company},
      {"restore_backup", Task, {text("backupPath")}, company::restore_backup},
      {"restore_backup_as", Task, {text("backupPath"), text("path")}, company::restore_backup_as},
      {"save_company_copy", Task, {text("path")}, company::save_company_copy},
      {"save_together", Task, {any_json("writes")}, writes::save_together},  // objects or [sql, params]
      {"take_opened_file", Direct, {}, company::take_opened_file},
      {"view_backup", Task, {text("backupPath")}, company::view_backup},

      // Carried out by the dispatcher itself
      {"file_size", Direct, {text("path")}, file_size},
      {"sync_soon", Direct, {}, sync_soon},
      {"you_settings", Direct, {}, you_settings},
      {"account_key_fingerprint", Direct, {}, account_key_fingerprint},
      {"account_key_post_quantum", Direct, {}, account_key_post_quantum},

      // Ledger and transactions
      {"change_transaction_dates", Task, {integers("ids"), text("date")}, ledger::change_transaction_dates},
      {"check_books", Task, {}, books_check::check_books},
      {"delete_transaction", Task, {integer("id")}, ledger::delete_transaction},
      {"expense_to_bill", Task,
       {integer("id"), record("bill", "TransactionInput"), {"payment", ArgType::Record, true, "TransactionInput"},
        maybe_json("before")},
       ledger::expense_to_bill},
      {"merge_accounts", Task, {integer("fromId"), integer("intoId")}, accounts::merge_accounts},
      {"merge_payees", Task, {integer("fromId"), integer("intoId")}, contacts::merge_payees},
      {"replace_transactions", Task, {integers("delete"), records("create", "TransactionInput")},
       ledger::replace_transactions},
      {"save_transaction", Task,
       {maybe_integer("id"), record("txn", "TransactionInput"), maybe_json("also")}, ledger::save_transaction},
      {"save_transactions", Task,
       {records("saves", "TransactionSave"), maybe_json("before"), {"delete", ArgType::IntegerList, true}},
       ledger::save_transactions},
      {"void_transaction", Task, {integer("id"), maybe_text("reason")}, ledger::void_transaction},

      // Reports and budgets
      {"delete_budget", Task, {integer("id")}, budgets::delete_budget},
      {"save_budget", Task, {maybe_integer("id"), record("budget", "BudgetInput")}, budgets::save_budget},

      // Banking and reconciliation
      {"delete_bank_lines", Task, {integers("ids")}, bank_lines::delete_bank_lines},
      {"exclude_bank_lines", Task, {integers("ids")}, bank_lines::exclude_bank_lines},
      {"finish_reconciliation", Task,
       {integer("accountId"), text("statementDate"), integer("statementBalance"), integers("splitIds")},
       ledger::finish_reconciliation},
      {"import_bank_lines", Task,
       {integer("accountId"), records("lines", "ImportedLine"), text("fileName"),
        {"balance", ArgType::Record, true, "BankBalance"}},
       bank_lines::import_bank_lines},
      {"match_bank_lines", Task, {integers("lineIds"), integers("transactionIds"), maybe_json("attachments")},
       bank_lines::match_bank_lines},
      {"merge_bank_line", Task, {integer("waitingId"), integer("handledId")}, bank_lines::merge_bank_line},
      {"read_bank_file", Direct, {text("path")}, bank_lines::read_bank_file, OffMainThread},
      {"undo_bank_import", Task, {integer("importId")}, bank_lines::undo_bank_import},
      {"undo_reconciliation", Task, {integer("accountId")}, ledger::undo_reconciliation},
      {"unmatch_bank_line", Task, {integer("lineId")}, bank_lines::unmatch_bank_line},

      // Sales and document output
      {"compose_email", Direct,
       {maybe_text("to"), text("subject"), text("body"), maybe_text("html"), text("attachment"),
        maybe_texts("more")},
       mail::compose_email},
      {"print_window", Direct,
       {maybe_boolean("landscape"), maybe_text("title"), maybe_text("footer"), maybe_boolean("coverPage"),
        maybe_text("paper")},
       print_window},
      {"save_page_pdf", Task, {text("fileName"), maybe_boolean("email")}, mail::save_page_pdf},

      // Purchases, bill payments and checks
      {"delete_purchase_order", Task, {integer("id")}, purchase_orders::delete_purchase_order},
      {"number_checks", Task, {records("checks", "CheckNumber")}, ledger::number_checks},
      {"record_ach_batch", Task, {record("batch", "AchBatchInput")}, ledger::record_ach_batch},
      {"save_purchase_order", Task, {maybe_integer("id"), record("po", "PoInput")},
       purchase_orders::save_purchase_order},

      // Inventory and stock valuation
      {"delete_inventory_count", Task, {integer("id")}, inventory::delete_inventory_count},
      {"save_inventory_count", Task, {record("count", "CountInput")}, inventory::save_inventory_count},
      {"save_stock_change", Task, {maybe_integer("id"), record("change", "StockChangeInput")},
       inventory::save_stock_change},

      // Payroll
      {"delete_pay_run", Task, {integer("id")}, ledger::delete_pay_run},
      {"save_pay_run", Task, {maybe_integer("id"), record("run", "PayRunInput")}, ledger::save_pay_run},

      // Attachments, OCR and file picking
      {"add_attachment", Task, {integer("transactionId"), text("path")}, attachments::add_attachment},
      {"add_payee_attachment", Task, {integer("payeeId"), text("path")}, attachments::add_payee_attachment},
      {"attach_statement", Task, {integer("reconciliationId"), text("path")}, attachments::attach_statement},
      {"email_attachment_paths", Task, {integer("transactionId")}, attachments::email_attachment_paths},
      {"open_attachment", Task, {integer("id")}, attachments::open_attachment},
      {"open_payee_attachment", Task, {integer("id")}, attachments::open_payee_attachment},
      {"open_statement", Task, {integer("reconciliationId")}, attachments::open_statement},
      {"pdf_text", Task, {maybe_text("path"), maybe_bytes("bytes")}, ocr::pdf_text},
      {"pick_open_paths", Task, {boolean("multiple"), maybe_text("filterName"), maybe_texts("extensions")}, picked::pick_open_paths},
      {"pick_save_path", Task, {text("fileName"), text("filterName"), texts("extensions")}, picked::pick_save_path},
      {"read_attachment", Task, {integer("id")}, ocr::read_attachment},
      {"read_document", Task, {text("path")}, ocr::read_document},
      {"remove_attachment", Task, {integer("id")}, attachments::remove_attachment},
      {"remove_payee_attachment", Task, {integer("id")}, attachments::remove_payee_attachment},
      {"show_attachments_folder", Task, {}, attachments::show_attachments_folder},
      {"write_csv_file", Direct, {text("path"), text("contents")}, picked::write_csv_file},
      {"write_payment_file", Direct, {text("path"), text("contents")}, picked::write_payment_file},

      // Company file protection and keys
      {"locked_company", Direct, {}, secure::locked_company},
      {"secure_ask_each_time", Task, {boolean("on")}, secure::secure_ask_each_time},
      {"secure_change_password", Task, {text("secret"), text("kind"), text("password")},
       secure::secure_change_password},
      // Reads the open company's key id: kept off the window's main thread.
      {"secure_decrypt", Direct, {nullable_texts("values")}, secure::secure_decrypt, OffMainThread},
      {"secure_enable", Task, {text("kind"), text("password")}, secure::secure_enable},
      {"secure_encrypt", Task, {nullable_texts("values")}, secure::secure_encrypt},
      {"secure_lock", Task, {}, secure::secure_lock},
      {"secure_status", Task, {}, secure::secure_status},
      {"secure_unlock", Task, {text("secret")}, secure::secure_unlock},
      // Its key derivations take a second or more: off the window's main thread.
      {"unlock_company_file", Direct, {text("path"), text("secret"), maybe_boolean("remember")},
       secure::unlock_company_file, OffMainThread},

      // Online account
      {"account_change_password", Task, {text("currentPassword"), text("password"), maybe_text("code")},
       account::account_change_password},
      {"account_forgot_password", Task, {text("email")}, account::account_forgot_password},
      {"account_reset_password", Task,
       {text("email"), text("resetCode"), text("password"), maybe_text("code")}, account::account_reset_password},
      {"account_set_server", Direct, {text("url")}, account::account_set_server},
      {"account_set_up_key", Task, {text("password"), maybe_text("code")}, account::account_set_up_key},
      {"account_sign_in", Task,
       {text("email"), text("password"), maybe_text("code"), maybe_text("emailCode"), maybe_text("name"),
        maybe_text("inviteCode"), maybe_text("termsVersion")},
       account::account_sign_in},
      {"account_sign_out", Task, {}, account::account_sign_out},
      {"account_signup_info", Task, {}, account::account_signup_info},
      {"account_status", Direct, {}, account::account_status},
      {"open_url", Direct, {text("url")}, account::open_url},
      {"send_feedback", Task, {text("message"), maybe_text("email")}, account::send_feedback},
      {"server_request", Task, {text("method"), text("path"), maybe_json("body")}, account::server_request},

      // Sync engine and sharing
      {"people_accept", Task, {text("code")}, sync_client::people_accept},
      {"people_give_key", Task, {integer("userId"), text("fingerprint")}, sync_client::people_give_key},
      {"people_invite", Task, {text("email"), maybe_text("name"), text("role"), boolean("emailCode")},
       sync_client::people_invite},
      {"people_waiting_keys", Task, {}, sync_client::people_waiting_keys},
      {"sync_now", Task, {}, syncing::sync_now},
      {"sync_open_shared", Task, {text("companyRef")}, sync_client::sync_open_shared},
      {"sync_share", Task, {}, sync_client::sync_share},
      {"sync_shared_companies", Task, {}, sync_client::sync_shared_companies},
      {"sync_status", Task, {}, syncing::sync_status},

      // Spreadsheet reading and data import
      {"spreadsheet_to_csv", Direct, {bytes("bytes")}, spreadsheet::spreadsheet_to_csv, OffMainThread},

      // Settings, help and updates
      {"check_for_update", Task, {}, updates::check_for_update},
      {"finish_welcome", Direct, {}, you::finish_welcome},
      {"installed_update", Direct, {}, updates::installed_update},
      {"is_first_launch", Direct, {}, you::is_first_launch},
      {"page_storage", Direct, {}, you::page_storage},
      {"restart_for_update", Direct, {}, updates::restart_for_update},
      {"set_page_storage", Task, {record("changes")}, you::set_page_storage},
      {"set_you_settings", Task, {record("changes")}, you::set_you_settings},
  };
}

}  // namespace

// Hands out one shared table. It is const and never grows after it is built, so a reference or
// pointer to a row stays good until the program's statics are destroyed.
const std::vector<Command>& command_table() {
  // Built on the first call, and the language makes other threads wait if they call meanwhile.
  // Building on demand also spares the table from depending on the order in which different source
  // files set up their globals.
  static const std::vector<Command> table = build_table();
  // Returned by reference, so walking the table or looking up a name copies no rows or argument
  // lists. A caller that stores the result in a plain `auto` variable would copy the whole table.
  return table;
}

}  // namespace lib
