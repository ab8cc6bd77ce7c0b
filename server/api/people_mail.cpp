/*
 * Fills in the mail for a key handover; the last two fields stay empty and false, as in an
 * invitation mail without a code.
 */
#include "api/people_mail.hpp"

namespace api {

mail::Message access_ready_message(const std::string& to, const std::string& giver, const std::string& company) {
  return {to, company + " is ready for you in Wendrosil",
          giver + " gave you access to " + company +
              " in Wendrosil.\n\nIn Wendrosil, sign in with this email address, choose Open a shared company… in the "
              "company menu and open " + company + " to download your copy.",
          "", false};
}

}  // namespace api
