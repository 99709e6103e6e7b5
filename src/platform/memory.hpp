#pragma once

namespace kuvela::platform {

// Has the allocator give every large freed block (a request body, an answer)
// back to the system at once, for the whole process. By default the C
// library raises the size from which it maps blocks on their own each time
// such a block is freed; from then on large blocks come from the arena of the
// thread that asked, and what is freed there stays with the process. A server
// whose connection threads each read large bodies then keeps the highest use
// of every arena it has touched.
void releaseLargeBlocksWhenFreed();

}  // namespace kuvela::platform
