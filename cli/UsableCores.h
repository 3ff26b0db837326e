// How many searches velmora-extract runs at once when -j does not say.
#pragma once

namespace velmora::cli {

// The number of cores this process may run on, at least 1.
int UsableCores();

}  // namespace velmora::cli
