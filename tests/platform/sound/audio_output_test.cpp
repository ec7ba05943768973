// The audio device: SDL's file-writing driver stands in for a sound card, so the converted cue can be checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/data/resource_format.h"
#include "platform/resources.h"
#include "platform/sound.h"
#include "tests/platform/sound/wave_bytes.h"

namespace {

// The first bytes the driver wrote, once it has written `wanted` of them (it writes in real time), at most 5 s on.
std::vector<std::uint8_t> waitForOutput(const std::filesystem::path& path, std::uintmax_t wanted) {
    std::error_code ec;
    for (int i = 0; i < 100 && std::filesystem::file_size(path, ec) < wanted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<std::uint8_t> bytes(wanted);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

TEST(AudioOutput, APlayedCueReachesTheDeviceAndTheDecisionsStayTheSame) {
    const auto file = std::filesystem::temp_directory_path() / ("quorble-audio-" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    if (!plat::openAudioOutput()) GTEST_SKIP() << "SDL has no file-writing audio driver here";

    // A loud square wave at the game's lowest rate: whatever the device's format, its samples cannot all be silence.
    std::vector<std::uint8_t> samples(11000 / 10);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 20) % 2 ? 250 : 5;
    const auto wave = std::uint16_t(plat::ResType::Wave);
    plat::Module* module = plat::moduleFromBytes(
        plat::resfmt::writeContainer({{wave, 111, quorble_test::WaveBytes().fmt(1, 8, 11000).data(samples).bytes()}}));
    ASSERT_NE(module, nullptr);
    std::uint64_t now = 0;
    plat::setSoundClock([&now] { return now; });
    plat::clearSoundLog();

    EXPECT_TRUE(plat::playSoundResource(module, 111));
    EXPECT_FALSE(plat::playSoundResource(module, 111));  // still playing: dropped, as without a device
    // The cue starts at once, so the first 32 KB of output hold some of it whatever format the device took.
    bool heard = false;
    for (std::uint8_t b : waitForOutput(file, 32768)) {
        if (b != 0 && b != 0x80) heard = true;
    }
    plat::stopSound();
    plat::closeAudioOutput();
    plat::setSoundClock(nullptr);
    plat::freeLibrary(module);
    std::filesystem::remove(file);
    EXPECT_TRUE(heard);
    ASSERT_EQ(plat::soundLog().size(), 3u);
    EXPECT_EQ(plat::soundLog()[2].kind, plat::SoundLogEntry::Kind::Stopped);
}

}  // namespace
