// The table of the document module's functions.
#include "core/documents/ModuleParts.h"

// Returns, under an unmangled exported name, one static table that callers must not free.
extern "C" __attribute__((visibility("default"))) const velmora::DocumentFunctions* velmora_document_functions() {
    // Initialisers match by position, so keep their order.
    static const velmora::DocumentFunctions functions{velmora::DocumentFunctionsVersion,
                                                      &velmora::documents::ReadMessage};
    return &functions;
}
