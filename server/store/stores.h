// The two implementations of Store, chosen by openStore (open_store.cpp), and PostgreSQL's reader of versions.
#pragma once

#include <memory>
#include <string>

#include "server/store/store.h"

namespace server {

std::unique_ptr<Store> openSqliteStore(const std::string& file);
std::unique_ptr<Store> openPostgresStore(const std::string& url);
// PostgreSQL's reader of boards' versions on `io`'s threads (postgres_versions.cpp).
std::shared_ptr<VersionReader> openPostgresVersions(const std::string& url, boost::asio::io_context& io,
                                                    Blocking blocking);

}  // namespace server
