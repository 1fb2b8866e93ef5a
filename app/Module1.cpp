#include "app/Module1.h"

#include "control_panel/Form2.h"
#include "controls/window_slot.h"
#include "platform/platform.h"
#include "settings/setting_rules.h"
#include "settings/settings_store.h"
#include "timer_window/Form1.h"
#include "timer_window/desktop.h"
#include "timer_window/placement.h"

namespace Module1 {

namespace {

WindowSlot<Form1>& form1Slot() {
    static WindowSlot<Form1> slot([](Form1& timer) {
        timer.roads.backToPanel = returnToPanel;
        timer.roads.popupMenu = popupMenuAt;
    });
    return slot;
}

WindowSlot<Form2>& form2Slot() {
    static WindowSlot<Form2> slot([](Form2& panel) {
        panel.roads.leave = leaveProgram;
        panel.roads.backToPanel = returnToPanel;
        panel.roads.showTimer = showTimer;
    });
    return slot;
}

// The stored place, read as the start of a countdown reads it; a side that cannot be read stays empty.
struct StoredPlace {
    std::string left;
    std::string top;
};

StoredPlace readStoredPlace() {
    StoredPlace stored;
    resumeNext([&] { stored.left = settings_store::read(setting_rules::left.name); });
    resumeNext([&] { stored.top = settings_store::read(setting_rules::top.name); });
    return stored;
}

} // namespace

Form1& form1() {
    return form1Slot().get();
}
bool form1Loaded() {
    return form1Slot().isLoaded();
}
void unloadForm1() {
    form1Slot().unload();
}
Form2& form2() {
    return form2Slot().get();
}
bool form2Loaded() {
    return form2Slot().isLoaded();
}
void unloadForm2() {
    form2Slot().unload();
}

void showTimerAtStart() {
    Form1& timer = form1();
    // A store that cannot be read leaves the strip at its design place: it must start regardless.
    const StoredPlace stored = readStoredPlace();
    if (placement::hasStoredPlace(stored.left, stored.top))
        desktop::placeReachably(timer, placement::storedPlace(stored.left, stored.top), timer.Height());
    timer.show();
}

void returnToPanel() {
    // Where windows cannot tell where they stand, storing their place would write 0,0 over a real one.
    if (platform::knowsWindowPositions()) {
        resumeNext([] {
            settings_store::write(setting_rules::left.name, setting_rules::positionText(form1().Left()));
        });
        resumeNext([] {
            settings_store::write(setting_rules::top.name, setting_rules::positionText(form1().Top()));
        });
    }
    resumeNext([] { unloadForm1(); });
    resumeNext([] { platform::showInFront(form2()); });
    resumeNext([] { form2().focusMinutes(); });
}

void popupMenuAt(const QPoint& position) {
    form2().showMenuAt(position);
}

void showTimer(const std::optional<strip_layout::Layout>& layout) {
    // The first use of the timer window loads it, and its load makes it topmost.
    if (layout)
        form1().applyLayout(*layout);
    const StoredPlace stored = readStoredPlace();
    Form1& timer = form1();
    desktop::placeReachably(timer, placement::storedPlace(stored.left, stored.top), strip_layout::formHeight);
    timer.setHeight(strip_layout::formHeight);
    timer.show();
}

void leaveProgram() {
    resumeNext([] {
        settings_store::write(
            setting_rules::exitCount.name,
            setting_rules::raisedExitCount(settings_store::read(setting_rules::exitCount.name)));
    });
    platform::endProgram();
}

} // namespace Module1
