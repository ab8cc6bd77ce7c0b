/*
 * Turns a query row into a User by column position, and gives purposes, event kinds and optional
 * texts the form the database calls take.
 */
#pragma once
// How the store's records map to rows and names, shared by its files.
#include <string>

#include "store/store.hpp"

namespace store::rows {

// user() reads these by index, 0 to 8, so a column added or moved here needs the same change
// there.
inline constexpr const char* kUserColumns =
    "id, email, name, login_hash, email_verified, totp_secret, totp_pending_secret, totp_last_step, terms_accepted";

inline User user(const Row& row) {
  User user;
  user.id = row.integer(0);
  user.email = row.text(1);
  user.name = row.text(2);
  user.login_hash = row.text(3);
  user.email_confirmed = row.integer(4) != 0;
  user.totp_secret = row.maybe_text(5);
  user.totp_pending_secret = row.maybe_text(6);
  user.totp_last_step = row.maybe_integer(7);
  user.terms_accepted = row.maybe_text(8);
  return user;
}

inline std::string purpose_name(CodePurpose purpose) {
  return purpose == CodePurpose::confirm_email ? "confirm-email" : "reset-password";
}

// A kind without a case of its own becomes "other".
inline std::string event_name(EventKind kind) {
  switch (kind) {
    case EventKind::failed_check:
      return "failed-check";
    case EventKind::running_check:
      return "running-check";
    case EventKind::code_mail:
      return "code-mail";
    case EventKind::feedback:
      return "feedback";
  }
  return "other";
}

// Without a text the parameter is a null, not an empty string.
inline Param maybe(const std::optional<std::string>& text) {
  if (text) return *text;
  return nullptr;
}

}  // namespace store::rows
