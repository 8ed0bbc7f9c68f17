// The registry of the compiled-in data, built by a static initialiser so that bad data stops the
// program before main runs (before any window or log exists). Part of launcher_registry, an
// object library, so that linking it is enough to run the check.
#include "data/registry.h"

namespace launcher {

const Registry& registry() {
    // Deliberately never freed: records handed out may be read until the process ends, also by
    // other static destructors.
    static const Registry* const built = new Registry(loadRegistryOrStop(dataFileTable()));
    return *built;
}

namespace {
[[maybe_unused]] const Registry& builtBeforeMain = registry();
}  // namespace

}  // namespace launcher
