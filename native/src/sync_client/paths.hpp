#pragma once
// The paths of the account server's sync routes. Every path that names a
// company carries its reference reduced to "-" and ASCII letters and digits,
// so no reference can reach another route or need percent-encoding.
#include <string>
#include <string_view>

namespace sync_client {

// Keeps, in order, only "-", "a" to "z", "A" to "Z" and "0" to "9".
std::string url_slug(std::string_view text);

// "/api/sync/{slug}" followed by `rest` (which starts with "/" or "?").
std::string company_route(std::string_view company_ref, std::string_view rest);

}  // namespace sync_client
