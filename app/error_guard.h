#pragma once

// Installs what an error that reaches a handler without error handling leads to: the run-time error
// message, then the end of the program.
void installErrorGuard();
