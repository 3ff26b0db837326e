/*
 * Counts the cores in the affinity mask, or gives 1 when it cannot be read.
 */
#include "cli/UsableCores.h"

#include <sched.h>

namespace velmora::cli {

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    return 1;
}

}  // namespace velmora::cli
