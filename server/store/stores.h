// The two implementations of Store, chosen by openStore (open_store.cpp).
#pragma once

#include <memory>
#include <string>

#include "server/store/store.h"

namespace server {

std::unique_ptr<Store> openSqliteStore(const std::string& file);
std::unique_ptr<Store> openPostgresStore(const std::string& url);

}  // namespace server
