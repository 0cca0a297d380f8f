// File names compared by their endings, in any case.
#include "fileio/file_name.h"

namespace fileio {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

bool ends_with_nocase(std::string_view name, std::string_view tail) {
    if (name.size() < tail.size()) return false;
    const std::string_view end = name.substr(name.size() - tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        if (lower(end[i]) != lower(tail[i])) return false;
    return true;
}

}  // namespace fileio
