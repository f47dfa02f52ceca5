// Button1's add as the window makes it, for tests that add through the
// store's components without the window.
#pragma once

#include "store/dataset.h"

#include <string>

namespace testing_support {

// Insert, "Username", "Message", Post, in that order; raises the store's error.
inline void addMessage(store::TDataSet& table, const std::string& user, const std::string& message)
{
    table.Insert();
    table.FieldByName("Username")->setAsString(user);
    table.FieldByName("Message")->setAsString(message);
    table.Post();
}

}  // namespace testing_support
