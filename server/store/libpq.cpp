// The PostgreSQL connections' common ground: connecting, the statements' names and texts, what a failure means.
#include "server/store/libpq.h"

namespace server::pg {

namespace {

std::string firstLine(const char* message) {
    std::string text = message != nullptr ? message : "";
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

Conn connect(const std::string& url) {
    // The URL's own settings come after these and win over them.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "quorble-server", url.c_str(), nullptr};
    Conn c(PQconnectdbParams(keywords, values, 1));
    if (c == nullptr || PQstatus(c.get()) != CONNECTION_OK) {
        throw StoreError(StoreError::Kind::Unavailable,
                         "cannot connect to PostgreSQL: " + firstLine(c != nullptr ? PQerrorMessage(c.get())
                                                                                   : "out of memory"));
    }
    // A statement that hangs (a lock held elsewhere) fails instead of holding a thread for good.
    PGresult* r = PQexec(c.get(), "SET statement_timeout = '10s'");
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        bool broken = false;
        const StoreError e = failure(c.get(), r, "cannot set the statement timeout", broken);
        PQclear(r);
        throw e;
    }
    PQclear(r);
    return c;
}

std::string statementName(sql::Stmt stmt) {
    // Not "q" + ...: GCC 12 at -O3 warns of overlapping copies there, falsely (GCC bug 105329).
    std::string name = std::to_string(std::size_t(stmt));
    name.insert(name.begin(), 'q');
    return name;
}

std::string statementText(sql::Stmt stmt) {
    // The texts hold no question mark of their own.
    std::string out(sql::statementText(stmt));
    for (char& ch : out) {
        if (ch == '?') ch = '$';
    }
    return out;
}

StoreError failure(PGconn* c, const PGresult* r, const char* doing, bool& broken) {
    const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state != nullptr ? state : "";
    const std::string what = std::string(doing) + ": " +
                             firstLine(r != nullptr && *PQresultErrorMessage(r) != '\0' ? PQresultErrorMessage(r)
                                                                                        : PQerrorMessage(c)) +
                             (code.empty() ? "" : " (" + code + ")");
    if (PQstatus(c) != CONNECTION_OK || code.empty() || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0 ||
        code == "53300" || code == "57014") {
        broken = true;  // the connection, a shutdown, too many clients, a timeout
        return StoreError(StoreError::Kind::Unavailable, what);
    }
    if (code == "53100") return StoreError(StoreError::Kind::Full, what);
    if (code == "40001" || code == "40P01") return StoreError(StoreError::Kind::Unavailable, what);
    return StoreError(StoreError::Kind::Internal, what);
}

}  // namespace server::pg
