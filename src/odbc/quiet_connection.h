// CQuietConnection: the connection's error dialogs switched off for one scope, for calls
// whose failure the caller handles itself (waits it out, reports it differently, or
// expects it); the previous setting comes back at the end of the scope.
#pragma once

#include "odbc/odbc_connection.h"

class CQuietConnection {
public:
    explicit CQuietConnection(COdbcConnection& connection)
        : connection(connection), was(connection.suppressErrors) {
        connection.suppressErrors = 1;
    }
    ~CQuietConnection() { connection.suppressErrors = was; }
    CQuietConnection(const CQuietConnection&) = delete;
    CQuietConnection& operator=(const CQuietConnection&) = delete;

private:
    COdbcConnection& connection;
    int was;
};
