// What the PostgreSQL store's connections share, blocking or not: connecting, the prepared statements' names and
// texts, and what a failed result means for the request and for the connection.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "server/store/sql.h"

namespace server::pg {

struct Finish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, Finish>;

// Connects to `url` (blocking, at most 5 s unless the URL says otherwise) and sets the session's statement
// timeout. Throws StoreError (Unavailable) when it cannot.
Conn connect(const std::string& url);

// The name a statement is prepared under on every connection, and its text with $1 $2 ... for ?1 ?2 ...
std::string statementName(sql::Stmt stmt);
std::string statementText(sql::Stmt stmt);

// The failure a result stands for (`r` may be null: the connection failed before any result): a lost connection,
// a server going away, too many clients or a timeout is Unavailable and leaves the connection unusable (`broken`);
// a full disk is Full; a serialization failure or a deadlock is Unavailable (tried again); anything else
// Internal. `doing` begins the text, which is for the log only.
StoreError failure(PGconn* c, const PGresult* r, const char* doing, bool& broken);

}  // namespace server::pg
