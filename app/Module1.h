#pragma once

#include "core/countdown.h"
#include "core/strip_layout.h"

#include <optional>

class Form1;
class Form2;
class QPoint;

// The state both windows share, one copy in the process, and the roads between the windows: the
// windows never reach each other but through here.
namespace Module1 {

// The two windows, each loaded on first use.
Form1& form1();
bool form1Loaded();
void unloadForm1();
Form2& form2();
bool form2Loaded();
// Drops the control panel without its unload handler; only the tests need this.
void unloadForm2();

// The start of the program: the timer window is loaded and shown, at the place stored by the last
// double click or 重新计时 when there is one and someone could reach it there, at its design place
// otherwise; then the first double click stores where the presenter sees it.
void showTimerAtStart();

// The road back from the timer to the control panel, from the double click and from the menu: the
// timer's position is stored, the timer is unloaded (its count stands still) and the panel is shown
// with the minutes ready to be typed over. Each step that fails is skipped.
void returnToPanel();

// The right button over the timer: the panel's menu pops up at the pointer. Naming the menu loads the
// panel, hidden, the first time.
void popupMenuAt(const QPoint& position);

// The start button's last steps: the timer window in the given layout (kept as it is when there is
// none), at the stored place when someone could reach it there, shown.
void showTimer(const std::optional<strip_layout::Layout>& layout);

// The three ways out: the exit counter goes up by one, then the program ends at once. The counter is
// only a statistic, so nothing about it may stop the exit or show an error.
[[noreturn]] void leaveProgram();

} // namespace Module1
