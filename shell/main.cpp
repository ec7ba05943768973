// The host program: parses the device options, hands over the compiled resources and runs the game in the device.
#include <iostream>
#include <string>

#include "platform/device.h"
#include "platform/resources.h"
#include "res/resources.h"
#include "shell/app.h"

int main(int argc, char** argv) {
    plat::DeviceOptions options;
    bool exitNow = false;
    std::string error;
    if (!plat::parseDeviceOptions(argc, argv, options, exitNow, error)) {
        std::cerr << "quorble: " << error << '\n';
        return 2;
    }
    if (exitNow) {
        return 0;
    }
    plat::setAppModuleBytes(quorbleResources());
    return plat::runDevice(options, runProgram);
}
