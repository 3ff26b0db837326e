// The named character references of HTML with the text each stands for, as a sorted table.
#pragma once

#include <span>
#include <string_view>

namespace velmora {

struct HtmlEntity {
    std::string_view name;  // without the "&", with the ";" where the form has one
    std::string_view text;  // UTF-8
};

extern const std::span<const HtmlEntity> HtmlEntities;

}  // namespace velmora
