// A test fixture whose device root is a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include "platform/files.h"
#include "temp_folder.h"

class DeviceRootTest : public ::testing::Test {
protected:
    void SetUp() override { plat::setDeviceRoot(folder.path()); }
    void TearDown() override { plat::setDeviceRoot({}); }
    const std::filesystem::path& root() const { return folder.path(); }

    testing_support::TempFolder folder;
};
