#include "platform/memory.hpp"

#include <malloc.h>

namespace kuvela::platform {

// Setting the threshold turns its growth off; 128 KiB is the library's own
// starting value.
void releaseLargeBlocksWhenFreed() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

}  // namespace kuvela::platform
