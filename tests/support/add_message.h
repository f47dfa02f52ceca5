// Button1's add as the window makes it, for tests, tools and benchmarks that
// add through the store's components without the window.
#pragma once

#include "store/dataset.h"

#include <string>

namespace testing_support {

// The two fields Button1 sets on the new record, "Username" then "Message".
inline void fillMessage(store::TDataSet& table, const std::string& user, const std::string& message)
{
    table.FieldByName("Username")->setAsString(user);
    table.FieldByName("Message")->setAsString(message);
}

// Insert, "Username", "Message", Post, in that order; raises the store's error.
inline void addMessage(store::TDataSet& table, const std::string& user, const std::string& message)
{
    table.Insert();
    fillMessage(table, user, message);
    table.Post();
}

}  // namespace testing_support
