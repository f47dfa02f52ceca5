// One copy of the program without its window, in the test's own process: its
// connection and table, set up as the design sets them for a PostgreSQL
// server, and Button1's add. The program's start-up (store::initializeEngines)
// has run before the first is made.
#pragma once

#include "core/component.h"

#include <string>

namespace store {
class TADOConnection;
class TADOTable;
}  // namespace store

namespace cluster {

class StoreCopy {
public:
    // Opens the connection and the table; raises the store's error when it cannot.
    explicit StoreCopy(const std::string& dataSource, int connectionTimeout = 15, int commandTimeout = 30);

    // Button1's add: Insert, the two fields, Post. Raises the store's error.
    void add(const std::string& text);
    // The add as a click: the error it raised, or empty.
    std::string click(const std::string& text);

private:
    core::TComponent m_owner{nullptr, "Form1"};
    store::TADOConnection* m_connection = nullptr;
    store::TADOTable* m_table = nullptr;
};

}  // namespace cluster
