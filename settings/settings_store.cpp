#include "settings/settings_store.h"

#include "settings/setting_rules.h"
#include "settings/store_backend.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace settings_store {

namespace backend {

std::unique_ptr<QSettings> userStore() {
    return inSection(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 qt(setting_rules::application), QString()));
}

std::unique_ptr<QSettings> inSection(std::unique_ptr<QSettings> settings) {
    settings->beginGroup(qt(setting_rules::section));
    return settings;
}

} // namespace backend

std::string read(std::string_view key) {
    const QVariant value = backend::open()->value(backend::qt(key));
    // An unquoted comma makes Qt split the text into a list; the stored text is the whole line.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

void write(std::string_view key, const std::string& text) {
    backend::store(backend::qt(key), QString::fromStdString(text));
}

} // namespace settings_store
