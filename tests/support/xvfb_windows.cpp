#include "support/xvfb.h"

namespace launcher::testing {

// The desktop is already there: Wine draws on the display its runner was given.
VirtualDisplay::VirtualDisplay() : display_("desktop") {}

VirtualDisplay::~VirtualDisplay() = default;

}  // namespace launcher::testing
