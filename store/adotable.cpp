/*
 * Ties a dataset to one table of a connection. The design gives the connection by name only;
 * Loaded() looks it up among the owner's components and attaches to it, and the base class then
 * calls openCursor() when the table opens.
 */
#include "store/adotable.h"

#include "core/exceptions.h"
#include "store/ignored_properties.h"

#include <utility>

namespace store {

TADOTable::TADOTable(core::TComponent* owner, std::string name) : TDataSet(owner, std::move(name)) {}

TADOTable::~TADOTable()
{
    Close();
    // Detaches from the connection, which would otherwise keep a pointer to a destroyed table.
    setConnection(nullptr);
}

void TADOTable::setConnection(TADOConnection* connection)
{
    if (connection == m_connection)
        return;
    // Closes before the switch, since an open cursor belongs to the old connection's engine.
    Close();
    if (m_connection != nullptr)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection != nullptr)
        m_connection->attach(this);
}

std::unique_ptr<EngineTable> TADOTable::openCursor()
{
    if (m_connection == nullptr)
        databaseError("Missing Connection or ConnectionString");
    if (TableName.empty())
        databaseError("Missing TableName");
    // Does nothing when already open; otherwise a table can open its connection itself, whichever
    // of the two is loaded first.
    m_connection->Open();
    return m_connection->engine().openTable(TableName);
}

void TADOTable::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    if (name == "Connection") {
        m_connectionName = value.asIdentifier();  // resolved once every component exists
    } else if (name == "TableName") {
        TableName = value.asString();
    } else if (!readIgnoredProperty("TADOTable", name, value)) {
        TDataSet::setDesignProperty(name, value);
    }
}

void TADOTable::Loaded()
{
    if (!m_connectionName.empty()) {
        auto* connection =
            Owner() != nullptr ? dynamic_cast<TADOConnection*>(Owner()->FindComponent(m_connectionName)) : nullptr;
        // Null covers a component of another class as well, as the cast fails for it.
        if (connection == nullptr)
            throw core::EReadError(Name(), "Connection", 0, "Invalid property value " + m_connectionName);
        setConnection(connection);
    }
    // Comes last: it may open the table, which needs the connection set above.
    TDataSet::Loaded();
}

}  // namespace store
