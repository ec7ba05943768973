// Inside the data services: tells the registry when the device root has been set again.
#pragma once

#include <cstdint>

namespace plat {

// Counts the calls of setDeviceRoot; the registry reloads its file when the count has moved on.
std::uint64_t deviceRootGeneration();

}  // namespace plat
