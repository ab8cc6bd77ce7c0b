#pragma once
// The e-mail the people routes send when a person who joined without the
// company's key is given it: the join screen tells them to expect it.
#include <string>

#include "mail/mailer.hpp"

namespace api {

// "{company} is ready for you in Wendrosil", from the owner or admin who
// handed the key over, with the way to open it in the screens' own words.
mail::Message access_ready_message(const std::string& to, const std::string& giver, const std::string& company);

}  // namespace api
