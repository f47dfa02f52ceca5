/*
 * Holds the connection's settings and the one engine opened from them. Design properties are
 * stored first, and Loaded() opens the engine when the design asked for it. Tables register
 * through attach(), so that Close() can shut them before the engine goes. engine() raises an error
 * instead of opening a closed connection.
 */
#include "store/adoconnection.h"

#include "core/exceptions.h"
#include "store/connection_string.h"
#include "store/engines.h"
#include "store/ignored_properties.h"

#include <algorithm>
#include <utility>

namespace store {

TADOConnection::TADOConnection(core::TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}

TADOConnection::~TADOConnection()
{
    Close();
    // Walks a copy, because connectionDestroyed() makes a table call detach(), which erases from
    // m_readers and would invalidate the loop's iterators.
    for (ConnectionReader* reader : std::vector<ConnectionReader*>(m_readers))
        reader->connectionDestroyed();
}

void TADOConnection::Open()
{
    if (Connected())
        return;
    // Inside this class the plain name ConnectionString is the string member, so the parser class
    // needs its store:: prefix.
    auto parsed = store::ConnectionString::parse(this->ConnectionString);
    ConnectionSettings settings;
    // The provider named in the connection string wins over the property.
    settings.provider = parsed.value("Provider").value_or(Provider);
    settings.dataSource = parsed.value("Data Source").value_or("");
    settings.connectionTimeoutSeconds = ConnectionTimeout;
    settings.commandTimeoutSeconds = CommandTimeout;
    settings.waits = waitIndicator();
    m_engine = openEngine(settings);
}

void TADOConnection::Close()
{
    // Tables release their EngineTable here, while the engine that opened it still exists.
    for (ConnectionReader* reader : m_readers)
        reader->connectionClosing();
    // Taken before the reset, so that AfterDisconnect runs once for a real closing and not when an
    // already closed connection is closed again, as the destructor may do.
    const bool wasConnected = Connected();
    m_engine.reset();
    if (wasConnected && AfterDisconnect)
        AfterDisconnect(this);
}

Engine& TADOConnection::engine()
{
    if (!m_engine)
        throw core::EDatabaseError(Name() + ": Connection is closed");
    return *m_engine;
}

void TADOConnection::setDesignProperty(const std::string& name, const core::DesignValue& value)
{
    if (name == "ConnectionString") {
        ConnectionString = value.asString();
    } else if (name == "Provider") {
        Provider = value.asString();
    } else if (name == "ConnectionTimeout") {
        ConnectionTimeout = static_cast<int>(value.asInteger());
    } else if (name == "CommandTimeout") {
        CommandTimeout = static_cast<int>(value.asInteger());
    } else if (name == "Connected") {
        // Only noted while the design is read: the connection opens in Loaded().
        m_connectWhenLoaded = value.asBoolean();
    } else if (!readIgnoredProperty("TADOConnection", name, value)) {
        TComponent::setDesignProperty(name, value);
    }
}

void TADOConnection::Loaded()
{
    if (m_connectWhenLoaded)
        Open();
}

void TADOConnection::attach(ConnectionReader* reader)
{
    m_readers.push_back(reader);
}

void TADOConnection::detach(ConnectionReader* reader)
{
    m_readers.erase(std::remove(m_readers.begin(), m_readers.end(), reader), m_readers.end());
}

}  // namespace store
