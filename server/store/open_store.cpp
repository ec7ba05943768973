// Chooses the store by what --db names: a PostgreSQL URL, or else an SQLite file.
#include "server/store/stores.h"

namespace server {

bool isPostgresUrl(const std::string& where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Store> openStore(const std::string& where) {
    return isPostgresUrl(where) ? openPostgresStore(where) : openSqliteStore(where);
}

}  // namespace server
