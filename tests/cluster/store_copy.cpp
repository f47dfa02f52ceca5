#include "tests/cluster/store_copy.h"

#include "core/exceptions.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "tests/support/add_message.h"

namespace cluster {

StoreCopy::StoreCopy(const std::string& dataSource, int connectionTimeout, int commandTimeout)
{
    m_connection = m_owner.create<store::TADOConnection>("ADOConnection1");
    m_connection->ConnectionString =
        "Provider=PostgreSQL;Data Source=\"" + dataSource + "\";Persist Security Info=False";
    m_connection->Provider = "PostgreSQL";
    m_connection->ConnectionTimeout = connectionTimeout;
    m_connection->CommandTimeout = commandTimeout;
    m_table = m_owner.create<store::TADOTable>("ADOTable1");
    m_table->setConnection(m_connection);
    m_table->TableName = "messages";
    m_connection->Open();
    m_table->Open();
}

void StoreCopy::add(const std::string& text)
{
    testing_support::addMessage(*m_table, "Test", text);
}

std::string StoreCopy::click(const std::string& text)
{
    try {
        add(text);
        return {};
    } catch (const core::Exception& error) {
        return error.what();
    }
}

}  // namespace cluster
