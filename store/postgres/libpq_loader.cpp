// libpq, opened the first time the program talks to a PostgreSQL server.
//
// Linked in, libpq would be loaded at every start, with the TLS, Kerberos and
// LDAP libraries under it, though most copies of the program only ever open
// an SQLite file: that was a sixth of the time to the first shown window and
// 5 MiB of memory (bench/README.md). So the program is not linked against
// libpq. Each libpq function the engine calls is defined here under its own
// name and passes the call on to the library, which is opened on first use.
// A libpq function the engine starts to call needs its line here: until it
// has one, the program does not link.
#include "core/exceptions.h"

#include <dlfcn.h>
#include <libpq-fe.h>

namespace {

// The library's major version has stayed 5 since PostgreSQL 8.0.
constexpr const char* kLibrary = "libpq.so.5";

void* library()
{
    // A failed open throws, so a later call tries again.
    static void* const handle = [] {
        void* opened = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (opened == nullptr)
            throw core::EOleException("Provider cannot be found. It may not be properly installed.");
        return opened;
    }();
    return handle;
}

template <class Function>
Function* resolve(Function*, const char* name)
{
    void* address = dlsym(library(), name);
    if (address == nullptr)
        throw core::EOleException("Provider cannot be found. It may not be properly installed.");
    return reinterpret_cast<Function*>(address);
}

}  // namespace

// The library's own function of the same name, resolved once.
#define LIBPQ(name) static auto* const real = resolve(&name, #name)

extern "C" {

PGconn* PQconnectdbParams(const char* const* keywords, const char* const* values, int expand_dbname)
{
    LIBPQ(PQconnectdbParams);
    return real(keywords, values, expand_dbname);
}

void PQfinish(PGconn* conn)
{
    LIBPQ(PQfinish);
    real(conn);
}

void PQreset(PGconn* conn)
{
    LIBPQ(PQreset);
    real(conn);
}

ConnStatusType PQstatus(const PGconn* conn)
{
    LIBPQ(PQstatus);
    return real(conn);
}

PGTransactionStatusType PQtransactionStatus(const PGconn* conn)
{
    LIBPQ(PQtransactionStatus);
    return real(conn);
}

char* PQerrorMessage(const PGconn* conn)
{
    LIBPQ(PQerrorMessage);
    return real(conn);
}

PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg)
{
    LIBPQ(PQsetNoticeProcessor);
    return real(conn, proc, arg);
}

PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg)
{
    LIBPQ(PQconninfoParse);
    return real(conninfo, errmsg);
}

void PQconninfoFree(PQconninfoOption* connOptions)
{
    LIBPQ(PQconninfoFree);
    real(connOptions);
}

void PQfreemem(void* ptr)
{
    LIBPQ(PQfreemem);
    real(ptr);
}

PGresult* PQexec(PGconn* conn, const char* query)
{
    LIBPQ(PQexec);
    return real(conn, query);
}

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat)
{
    LIBPQ(PQexecParams);
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes)
{
    LIBPQ(PQprepare);
    return real(conn, stmtName, query, nParams, paramTypes);
}

PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                         const int* paramLengths, const int* paramFormats, int resultFormat)
{
    LIBPQ(PQexecPrepared);
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                      int resultFormat)
{
    LIBPQ(PQsendQueryParams);
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                        const int* paramLengths, const int* paramFormats, int resultFormat)
{
    LIBPQ(PQsendQueryPrepared);
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

PGresult* PQgetResult(PGconn* conn)
{
    LIBPQ(PQgetResult);
    return real(conn);
}

int PQenterPipelineMode(PGconn* conn)
{
    LIBPQ(PQenterPipelineMode);
    return real(conn);
}

int PQexitPipelineMode(PGconn* conn)
{
    LIBPQ(PQexitPipelineMode);
    return real(conn);
}

PGpipelineStatus PQpipelineStatus(const PGconn* conn)
{
    LIBPQ(PQpipelineStatus);
    return real(conn);
}

int PQpipelineSync(PGconn* conn)
{
    LIBPQ(PQpipelineSync);
    return real(conn);
}

void PQclear(PGresult* res)
{
    LIBPQ(PQclear);
    real(res);
}

ExecStatusType PQresultStatus(const PGresult* res)
{
    LIBPQ(PQresultStatus);
    return real(res);
}

char* PQresultErrorMessage(const PGresult* res)
{
    LIBPQ(PQresultErrorMessage);
    return real(res);
}

char* PQresultErrorField(const PGresult* res, int fieldcode)
{
    LIBPQ(PQresultErrorField);
    return real(res, fieldcode);
}

char* PQcmdStatus(PGresult* res)
{
    LIBPQ(PQcmdStatus);
    return real(res);
}

int PQntuples(const PGresult* res)
{
    LIBPQ(PQntuples);
    return real(res);
}

char* PQgetvalue(const PGresult* res, int tup_num, int field_num)
{
    LIBPQ(PQgetvalue);
    return real(res, tup_num, field_num);
}

int PQgetlength(const PGresult* res, int tup_num, int field_num)
{
    LIBPQ(PQgetlength);
    return real(res, tup_num, field_num);
}

int PQgetisnull(const PGresult* res, int tup_num, int field_num)
{
    LIBPQ(PQgetisnull);
    return real(res, tup_num, field_num);
}

}  // extern "C"

#undef LIBPQ
