// Values that other copies, other programs or a hand at the database may
// have put into the shared table, and the text the program must read for
// each: the value's own text, never interpreted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reliability {

// Text stored as text. A text longer than store::kValueReadLimit is read
// only that far.
struct ForeignText {
    const char* name;
    std::string text;
    bool sqliteOnly = false;  // PostgreSQL refuses to store it as text at all
};
const std::vector<ForeignText>& foreignTexts();

// A value of another type, written by SQL of each engine (nullptr where the
// engine has no such value); `shown` is the text the program reads for it,
// nothing for NULL, and `storedSize` the size of its whole text when it is
// longer than what is read (0 when it is read whole).
struct ForeignValue {
    const char* name;
    const char* sqliteValue;
    const char* postgresType;
    const char* postgresValue;
    std::optional<std::string> shown;
    std::uint64_t storedSize = 0;
};
const std::vector<ForeignValue>& foreignValues();

}  // namespace reliability
