// The program's name as its windows show it.
#pragma once

#include <string_view>

namespace velmora {

// The application title: the window title, and the title of the standard error box.
inline constexpr std::string_view ApplicationTitle = "Velmora Link Extractor";

}  // namespace velmora
