#include "settings/qt_save.h"

#include "core/runtime_error.h"

#include <QSettings>
#include <QVariant>

namespace settings_store::backend {

void saveThroughQt(QSettings& settings, const QString& key, const QString& text) {
    if (!settings.isWritable())
        throw RuntimeError::pathFileAccess();
    const QVariant previous = settings.value(key);
    settings.setValue(key, text);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return;
    // Qt keeps an unsaved change in memory and would write it with some later value; put the old one back
    // so that what the program reads stays what is on disk.
    if (previous.isValid())
        settings.setValue(key, previous);
    else
        settings.remove(key);
    throw RuntimeError::pathFileAccess();
}

} // namespace settings_store::backend
