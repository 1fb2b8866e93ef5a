#pragma once

#include "core/runtime_error.h"

#include <exception>
#include <new>

// Every event handler runs inside one of the two guards below, so no exception crosses the event loop.
namespace handler_guard {

// What an error that no handler absorbs leads to. The program installs the run-time error message
// followed by the end of the program; until then such an error aborts.
using Reaction = void (*)(const RuntimeError&) noexcept;
void setUnhandledReaction(Reaction reaction);
void unhandledError(const RuntimeError& error) noexcept;

} // namespace handler_guard

// A handler without error handling: the first failure shows the run-time error message and ends the program.
template <class Handler> void unhandled(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const ProgramEnded&) {
    } catch (const RuntimeError& error) {
        handler_guard::unhandledError(error);
    } catch (const std::bad_alloc&) {
        handler_guard::unhandledError(RuntimeError::outOfMemory());
    } catch (const std::exception&) {
        handler_guard::unhandledError(RuntimeError::internal());
    }
}

// A resume-next handler: its statements run through resumeNext(); this guard only stops the end of the
// program, or a failure no statement could absorb, from escaping into the event loop.
template <class Handler> void resumeNextHandler(Handler&& handler) noexcept {
    unhandled([&] {
        try {
            handler();
        } catch (const RuntimeError&) {
        }
    });
}
