#include "settings/qt_save.h"
#include "settings/setting_rules.h"
#include "settings/store_backend.h"

#include <QSettings>

// Windows: HKEY_CURRENT_USER\Software\quorvy\quorvy, one string value a key. Named in full: Qt would put
// a store without an application name under "OrganizationDefaults".
namespace settings_store::backend {

std::unique_ptr<QSettings> open() {
    return inSection(std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") +
                                                     qt(setting_rules::application),
                                                 QSettings::NativeFormat));
}

void store(const QString& key, const QString& text) {
    saveThroughQt(*open(), key, text);
}

} // namespace settings_store::backend
