// Feedback, the features a user asked to hear about, and the routes this
// server doesn't serve.
#include "api/input.hpp"
#include "api/service.hpp"
#include "api/texts.hpp"

namespace api {

using json = nlohmann::json;

namespace {

// A feature id as the front end names them: lower-case letters, digits and
// a few separators.
bool plausible_feature(const std::string& feature) {
  if (feature.empty() || feature.size() > 64) return false;
  for (char c : feature)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')) return false;
  return feature != "." && feature != "..";
}

json features_json(const std::vector<std::string>& features) { return {{"features", features}}; }

}  // namespace

Reply Service::feedback(Call& call) {
  const std::string& address = call.request.address;
  const std::int64_t now = clock_();
  const std::string typed = trimmed_field(call.body, "message");
  if (typed.empty()) return field_error("message", texts::kWriteMessage);
  auto message = clean_text(typed, 5000, true);
  if (!message) return field_error("message", texts::kMessageTooLong);
  if (store_.events_of_address(store::EventKind::feedback, address, now - kWindowMs) >= kFeedbackPerAddress)
    return message_reply(429, texts::kTooManyTries);

  auto email = clean_text(text_field(call.body, "email").value_or(""), 254);
  if (email && !plausible_email(normalized_email(*email))) email.reset();
  store_.record_event(store::EventKind::feedback, call.caller ? call.caller->user.email : "", address, now);
  store_.add_feedback(call.caller ? std::optional<std::int64_t>(call.caller->user.id) : std::nullopt, email, *message,
                      clean_text(text_field(call.body, "version").value_or(""), 64),
                      clean_text(text_field(call.body, "system").value_or(""), 200), now);
  return {200, json::object()};
}

Reply Service::list_interests(Call& call) { return {200, features_json(store_.interests(call.caller->user.id))}; }

Reply Service::add_interest(Call& call) {
  const std::string feature = trimmed_field(call.body, "feature");
  if (!plausible_feature(feature)) return field_error("feature", texts::kUnknownFeature);
  store_.add_interest(call.caller->user.id, feature, clock_());
  return {200, features_json(store_.interests(call.caller->user.id))};
}

Reply Service::remove_interest(Call& call) {
  if (!plausible_feature(call.tail)) return field_error("feature", texts::kUnknownFeature);
  store_.remove_interest(call.caller->user.id, call.tail);
  return {200, features_json(store_.interests(call.caller->user.id))};
}

// Bank downloads need a bank data service behind the server, and online
// payments a card processor; this one has neither, and says so in words the
// app shows.
Reply Service::not_offered(Call&) { return message_reply(404, texts::kNotOfferedYet); }

}  // namespace api
