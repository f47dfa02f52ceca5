#include "tests/cluster/sql_client.h"

#include <libpq-fe.h>

namespace cluster {

namespace {

struct ClearResult {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};

}  // namespace

SqlClient::SqlClient(const std::string& conninfo, int connectTimeoutSeconds)
{
    const std::string timeout = std::to_string(connectTimeoutSeconds);
    const char* keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {timeout.c_str(), conninfo.c_str(), nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(m_conn);
        PQfinish(m_conn);
        throw Error("cannot connect to " + conninfo + ": " + message);
    }
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
}

SqlClient::~SqlClient()
{
    PQfinish(m_conn);
}

std::vector<Row> SqlClient::query(const std::string& sql, const std::vector<Cell>& parameters)
{
    std::vector<const char*> values;
    for (const Cell& parameter : parameters)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    // Without parameters in the simple protocol, which pgbouncer's console speaks.
    std::unique_ptr<PGresult, ClearResult> result(
        parameters.empty() ? PQexec(m_conn, sql.c_str())
                           : PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                          nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw Error(PQerrorMessage(m_conn) + std::string(" in ") + sql);
    std::vector<Row> rows;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        Row cells;
        for (int column = 0; column < PQnfields(result.get()); ++column) {
            if (PQgetisnull(result.get(), row, column))
                cells.emplace_back();
            else
                cells.emplace_back(PQgetvalue(result.get(), row, column));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::string SqlClient::value(const std::string& sql, const std::vector<Cell>& parameters)
{
    std::vector<Row> rows = query(sql, parameters);
    if (rows.empty() || rows[0].empty() || !rows[0][0])
        return {};
    return *rows[0][0];
}

}  // namespace cluster
