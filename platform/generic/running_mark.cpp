#include "platform/platform.h"

// Only Windows' installer looks for a running copy.
namespace platform {

void markRunning() {}

} // namespace platform
