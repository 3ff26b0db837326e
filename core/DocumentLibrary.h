// The document module (see core/DocumentFunctions.h), loaded the first time a search reads an
// e-mail message, and the PDF reader program: both are looked for in the programs' folder, the
// installed libexec folder (as seen from the programs' folder) and the build folder, in that order.
#pragma once

#include <string>
#include <vector>

#include "core/DocumentFunctions.h"

namespace velmora {

// Loads the module once per process. Throws AppError "Cannot load <module>. <reason>" when it
// cannot be loaded or is of another version; the next call tries again.
const DocumentFunctions& Documents();

// The paths where the module or the PDF reader program, named fileName, may lie, in the order they
// are tried.
std::vector<std::string> HelperPlaces(const std::string& fileName);

}  // namespace velmora
