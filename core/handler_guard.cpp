/*
 * Holds one reaction to an unabsorbed run-time error; while it is null, at first or after a null
 * is set, unhandledError prints the number and message to standard error and aborts.
 */
#include "core/handler_guard.h"

#include <cstdio>
#include <cstdlib>

namespace handler_guard {

namespace {

Reaction installed = nullptr;

} // namespace

void setUnhandledReaction(Reaction reaction) {
    installed = reaction;
}

void unhandledError(const RuntimeError& error) noexcept {
    if (installed) {
        installed(error);
        return;
    }
    std::fprintf(stderr, "talvex: run-time error %d: %s\n", error.number(), error.message().c_str());
    std::abort();
}

} // namespace handler_guard
