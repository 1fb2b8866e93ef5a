#include "app/error_guard.h"

#include "core/handler_guard.h"
#include "platform/platform.h"

namespace {

void failed(const RuntimeError& error) noexcept {
    try {
        platform::showRuntimeError(error);
        platform::endProgram();
    } catch (...) {
        // The test stand-in for the end of the program throws; in the program it never returns.
    }
}

} // namespace

void installErrorGuard() {
    handler_guard::setUnhandledReaction(failed);
}
