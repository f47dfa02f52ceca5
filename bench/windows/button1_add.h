// The program's side of the Windows add benchmarks: the store's components
// as the window sets them up for one database, and Button1's add on them.
#pragma once

#include "core/component.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "store/connection_string.h"
#include "store/engines.h"

#include <string>

namespace bench {

class Button1Add {
public:
    // Opens the table; raises the store's errors.
    Button1Add(const std::string& provider, const std::string& dataSource) : m_owner(nullptr, "Bench")
    {
        store::initializeEngines();
        auto* connection = m_owner.create<store::TADOConnection>("ADOConnection1");
        connection->ConnectionString =
            store::ConnectionString::write({{"Provider", provider}, {"Data Source", dataSource}});
        connection->Open();
        m_table = m_owner.create<store::TADOTable>("ADOTable1");
        m_table->setConnection(connection);
        m_table->TableName = "Messages";
        m_table->Open();
    }

    // Insert, two FieldByName assignments, Post.
    void operator()()
    {
        m_table->Insert();
        m_table->FieldByName("Username")->setAsString("Test");
        m_table->FieldByName("Message")->setAsString("Hello");
        m_table->Post();
    }

private:
    core::TComponent m_owner;
    store::TADOTable* m_table = nullptr;
};

}  // namespace bench
