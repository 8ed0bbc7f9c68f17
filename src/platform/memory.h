// How the process's heap hands memory back to the system.
#pragma once

namespace launcher::platform {

// Large blocks (a decoded picture, a texture's pixels) go back to the system as soon as they are
// freed, so a launcher that sits open keeps only what it still uses. Call once, early.
void returnLargeBlocksWhenFreed();

}  // namespace launcher::platform
