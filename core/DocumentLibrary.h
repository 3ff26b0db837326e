// The document module (see core/DocumentFunctions.h), loaded the first time a search reads a PDF
// file or an e-mail message, from the programs' folder, the installed library folder or the build
// folder, in that order.
#pragma once

#include "core/DocumentFunctions.h"

namespace velmora {

// Loads the module once per process. Throws AppError "Cannot load <module>. <reason>" when it
// cannot be loaded or is of another version; the next call tries again.
const DocumentFunctions& Documents();

}  // namespace velmora
