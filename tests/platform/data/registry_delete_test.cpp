// Deleting registry keys: the key with everything below it, nothing beside or above it, and on the disk.
#include <gtest/gtest.h>

#include "device_root_fixture.h"
#include "platform/registry.h"

namespace {

class RegistryDeleteTest : public DeviceRootTest {
protected:
    bool exists(std::u16string_view path) {
        plat::RegKey* key = nullptr;
        if (!plat::regOpenKey(path, &key)) return false;
        plat::regCloseKey(key);
        return true;
    }
    void make(std::u16string_view path) {
        plat::RegKey* key = nullptr;
        ASSERT_TRUE(plat::regCreateKey(path, &key));
        plat::regCloseKey(key);
    }
};

TEST_F(RegistryDeleteTest, AKeyGoesWithItsSubkeysAndItsParentAndSiblingsStay) {
    make(u"\\SOFTWARE\\Apps\\Brellix Quorble\\Extra");
    make(u"SOFTWARE\\Apps\\Brellix Quorbles");  // a sibling whose name starts like the key's
    plat::RegKey* key = nullptr;
    ASSERT_TRUE(plat::regOpenKey(u"SOFTWARE\\Apps\\Brellix Quorble", &key));
    ASSERT_TRUE(plat::regSetString(key, u"InstallDir", u"\\Program Files\\Quorble"));
    plat::regCloseKey(key);

    EXPECT_TRUE(plat::regDeleteKey(u"\\software\\apps\\BRELLIX QUORBLE"));
    plat::setDeviceRoot(root());  // read back from the file, as the next program would
    EXPECT_FALSE(exists(u"SOFTWARE\\Apps\\Brellix Quorble"));
    EXPECT_FALSE(exists(u"SOFTWARE\\Apps\\Brellix Quorble\\Extra"));
    EXPECT_TRUE(exists(u"SOFTWARE\\Apps"));
    EXPECT_TRUE(exists(u"SOFTWARE\\Apps\\Brellix Quorbles"));
}

TEST_F(RegistryDeleteTest, MissingRootAndMalformedKeysAreRefused) {
    make(u"SOFTWARE\\Apps");
    for (std::u16string_view path : {u"SOFTWARE\\Missing", u"\\", u"", u"SOFTWARE\\\\Apps"}) {
        EXPECT_FALSE(plat::regDeleteKey(path)) << std::string(path.begin(), path.end());
    }
    EXPECT_TRUE(exists(u"SOFTWARE\\Apps"));
}

}  // namespace
