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

// A dataset that reads through a connection, as the connection sees it.
class ConnectionReader {
public:
    // The connection is about to close: close first.
    virtual void connectionClosing() = 0;
    // The connection is being destroyed: let go of it.
    virtual void connectionDestroyed() = 0;

protected:
    ~ConnectionReader() = default;
};

class TADOConnection : public core::TComponent {
public:
    TADOConnection(core::TComponent* owner, std::string name);
    ~TADOConnection() override;

    std::string ConnectionString;
    std::string Provider;
    // Seconds to reach a database server, for each server the Data Source
    // names; 0: no limit. It does not apply to an SQLite file.
    int ConnectionTimeout = 15;
    // Seconds to wait for another copy's lock (SQLite's wait, PostgreSQL's
    // lock_timeout), and for a database server's answer to each round trip
    // (then a second's grace, and at most a second for the cancel request);
    // 0: SQLite does not wait, PostgreSQL waits without limit.
    int CommandTimeout = 30;

    bool Connected() const { return m_engine != nullptr; }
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
    void attach(ConnectionReader* reader);
    void detach(ConnectionReader* reader);

    std::unique_ptr<Engine> m_engine;
    std::vector<ConnectionReader*> m_readers;
    bool m_connectWhenLoaded = false;  // the design says Connected: opened once it is all read
};

}  // namespace store
