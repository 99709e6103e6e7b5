#include "platform/memory.hpp"

namespace kuvela::platform {

// The Windows heap serves all threads from one heap and allocates large
// blocks apart from it, giving them back to the system when they are freed:
// there is nothing to set.
void releaseLargeBlocksWhenFreed() {}

}  // namespace kuvela::platform
