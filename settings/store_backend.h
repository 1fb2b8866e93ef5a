#pragma once

#include <QString>

#include <memory>
#include <string_view>

class QSettings;

// Where this system keeps the four values, behind the two calls the store makes. The build puts in one
// implementation: file_store.cpp (Linux and other POSIX systems: an INI file saved here), registry_store.cpp
// (Windows: the registry) or preferences_store.cpp (macOS: the user's preferences).
namespace settings_store::backend {

// The store opened afresh, in the program's section.
std::unique_ptr<QSettings> open();

// Qt's native store of the user's settings, in the program's section: the INI file on Linux, the
// preferences on macOS.
std::unique_ptr<QSettings> userStore();

// The settings given, in the program's section.
std::unique_ptr<QSettings> inSection(std::unique_ptr<QSettings> settings);

// Stores one value at once; a value that cannot reach the store throws the path/file access error and
// leaves the store as it was.
void store(const QString& key, const QString& text);

inline QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace settings_store::backend
