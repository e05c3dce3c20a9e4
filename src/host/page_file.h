// A page pictures file supplied in place of the built-in one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glasspane::host {

// The file's 40,000 bytes, checked: five pictures whose last row and last column are blank
// (the lettering is drawn one row lower and one column further right). Throws OptionError
// naming what is wrong.
std::vector<std::uint8_t> loadPageFile(const std::string& path);

}  // namespace glasspane::host
