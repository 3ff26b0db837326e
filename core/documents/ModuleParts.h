// The functions of the document module.
#pragma once

#include <cstddef>
#include <string>

#include "core/DocumentFunctions.h"

namespace velmora::documents {

bool ReadMessage(const char* data, std::size_t size, MessageSink* sink, std::string* error);

}  // namespace velmora::documents
