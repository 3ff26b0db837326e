// The shell completions of velmora-extract, made from its own tables (the options, the search types,
// the report formats), so that whatever the tool takes is offered without a script kept by hand.
#pragma once

#include <string>
#include <string_view>

namespace velmora::cli {

// The completion script for shell, "bash" or "zsh", as the shell's completion folder takes it.
std::string CompletionScript(std::string_view shell);

}  // namespace velmora::cli
