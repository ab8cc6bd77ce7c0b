#pragma once
// Errors cross modules as values carrying the user's sentence: a Result holds
// either the value or the one-sentence failure text that reaches the page.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lib {

struct Failure {
  std::string message;
  // SQLite's extended result code when the text is SQLite's own, else 0: lets
  // the dispatcher put a database's wording into the user's words.
  int database_code = 0;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(state_).message; }
  Failure failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// A result with no value: success, or the failure text.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : error_(std::move(failure)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_->message; }
  Failure failure() const { return *error_; }

 private:
  std::optional<Failure> error_;
};

using Status = Result<void>;

}  // namespace lib
