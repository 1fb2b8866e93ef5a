#include "settings/qt_save.h"
#include "settings/setting_rules.h"
#include "settings/store_backend.h"

#include <QSettings>

// macOS: the user's preferences for quorvy.
namespace settings_store::backend {

std::unique_ptr<QSettings> open() {
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                qt(setting_rules::application), QString());
    settings->beginGroup(qt(setting_rules::section));
    return settings;
}

void store(const QString& key, const QString& text) {
    saveThroughQt(*open(), key, text);
}

} // namespace settings_store::backend
