// fileio/file_name.h: what a file's name says: the extension it ends with.
#pragma once
#include <string_view>

namespace fileio {

// Whether `name` ends with `tail` (".glb", ".png"), ASCII letters compared
// without regard to case: "OUT.GLB" ends with ".glb".
bool ends_with_nocase(std::string_view name, std::string_view tail);

}  // namespace fileio
