#pragma once

// What sway, through its own socket, tells about its windows: X11 sees nothing of the Wayland windows
// beside the program's.
namespace platform::sway {

// Whether the window with sway's keyboard focus is full screen. False when sway does not answer, or
// the program does not run under sway.
bool fullScreenFocused();

} // namespace platform::sway
