#pragma once
// What the page keeps on this computer: the terms agreed to, working without
// an account, the theme, the folded sidebar, hidden banners, report periods,
// the check layout and the like. The page's own storage belongs to one origin
// of one browser profile, and browser mode's origin changes with its port, so
// the values live here, in "page-storage.json" beside "you.json", and the
// page's storage is only a copy of them that saves a round trip at start.
#include <optional>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "you/you.hpp"

namespace you {

// The kept values, an object of texts; none when nothing was kept yet. A file
// that can't be read as such an object also gives none, so the page's copy
// fills it again; entries that aren't texts are left out.
std::optional<nlohmann::ordered_json> read_page_storage(const DataFolder& data_folder);

// Sets each key of `changes` to its text, or removes it when the value is
// null, in one rewrite of the file (made with the data folder when absent).
// Refused before anything is written: a key that is empty, a value that is
// neither a text nor null.
lib::Status change_page_storage(const DataFolder& data_folder, const nlohmann::ordered_json& changes);

}  // namespace you
