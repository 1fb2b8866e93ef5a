#include "settings/qt_save.h"
#include "settings/store_backend.h"

#include <QSettings>

// macOS: the user's preferences for quorvy.
namespace settings_store::backend {

std::unique_ptr<QSettings> open() {
    return userStore();
}

void store(const QString& key, const QString& text) {
    saveThroughQt(*open(), key, text);
}

} // namespace settings_store::backend
