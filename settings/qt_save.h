#pragma once

class QSettings;
class QString;

namespace settings_store::backend {

// Stores one value through Qt's own store (the registry, a property list), which is not rewritten from
// text; on failure the old value is put back and the path/file access error thrown.
void saveThroughQt(QSettings& settings, const QString& key, const QString& text);

} // namespace settings_store::backend
