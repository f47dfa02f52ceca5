// TADOTable: a dataset over one named table, read through a connection.
#pragma once

#include "store/adoconnection.h"
#include "store/dataset.h"

#include <string>

namespace store {

class TADOTable : public TDataSet, private ConnectionReader {
public:
    TADOTable(core::TComponent* owner, std::string name);
    ~TADOTable() override;

    TADOConnection* Connection() const { return m_connection; }
    void setConnection(TADOConnection* connection);

    std::string TableName;

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;
    void Loaded() override;

protected:
    std::unique_ptr<EngineTable> openCursor() override;

private:
    void connectionClosing() override { Close(); }
    void connectionDestroyed() override { setConnection(nullptr); }

    TADOConnection* m_connection = nullptr;
    std::string m_connectionName;  // as the design names it, found once every component exists
};

}  // namespace store
