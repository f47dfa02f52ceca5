// TADOConnection: the connection to the shared database, set up from the
// stored design and opened when the design has been read.
#pragma once

#include "core/component.h"
#include "store/engine.h"

#include <memory>
#include <string>
#include <vector>

namespace store {

class TADOTable;

enum class TConnectMode {
    cmUnknown,
    cmRead,
    cmWrite,
    cmReadWrite,
    cmShareDenyRead,
    cmShareDenyWrite,
    cmShareExclusive,
    cmShareDenyNone
};

class TADOConnection : public core::TComponent {
public:
    TADOConnection(core::TComponent* owner, std::string name);
    ~TADOConnection() override;

    std::string ConnectionString;
    std::string Provider;
    TConnectMode Mode = TConnectMode::cmUnknown;
    bool LoginPrompt = true;
    int ConnectionTimeout = 15;  // seconds to reach the database
    int CommandTimeout = 30;     // seconds one operation may wait for a lock

    bool Connected() const { return m_engine != nullptr; }
    void setConnected(bool value);
    void Open();
    // Closes the datasets that read through this connection first.
    void Close();
    // Runs when an open connection has closed; it must not raise an error, as
    // closing happens on the way out too.
    core::TNotifyEvent AfterDisconnect;

    // The open engine; raises an error when the connection is closed.
    Engine& engine();

    void setDesignProperty(const std::string& name, const core::DesignValue& value) override;
    void Loaded() override;

private:
    // The datasets that read through this connection, so that Close() can
    // close them first.
    friend class TADOTable;
    void attach(TADOTable* table);
    void detach(TADOTable* table);

    std::unique_ptr<Engine> m_engine;
    std::vector<TADOTable*> m_dataSets;
    bool m_connectWhenLoaded = false;  // the design says Connected: opened once it is all read
};

}  // namespace store
