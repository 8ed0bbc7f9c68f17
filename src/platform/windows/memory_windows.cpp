// The Windows heap already gives blocks this large their own virtual allocation and releases it
// on free.
#include "platform/memory.h"

namespace launcher::platform {

void returnLargeBlocksWhenFreed() {}

}  // namespace launcher::platform
