#pragma once

#include <concepts>
#include <ostream>

namespace named_rows {

// Names a table row in test output instead of dumping its bytes. A test file brings it in with
// `using named_rows::PrintTo;` beside its row types, where GoogleTest looks for it.
template <class Row>
requires requires(const Row& row) {
    { row.name } -> std::convertible_to<const char*>;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

} // namespace named_rows
