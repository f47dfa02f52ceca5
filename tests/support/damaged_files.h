// Shared database files as a test needs them: sound ones to damage, and the
// ways to damage them in place.
#pragma once

#include <string>

namespace testing_support {

struct DatabaseLayout {
    long pageSize = 0;
    long rootPage = 0;  // the first page of Messages
};

// A sound SQLite database at `path` (whatever was there is replaced) whose
// Messages holds ("Test", "Hello") and then `rows` more rows, enough to span
// several pages.
DatabaseLayout writeMessagesDatabase(const std::string& path, int rows = 300);

// Replaces a file's content.
void writeFile(const std::string& path, const std::string& bytes);

// Overwrites bytes of a file in place.
void overwrite(const std::string& path, long offset, const std::string& bytes);

}  // namespace testing_support
