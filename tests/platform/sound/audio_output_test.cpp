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
    for (int i = 0; i < 100; ++i) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size >= wanted) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<std::uint8_t> bytes(wanted);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

// Whether some of the first `wanted` bytes the driver wrote are not silence, whatever format the device took.
bool heardIn(const std::filesystem::path& path, std::uintmax_t wanted) {
    for (std::uint8_t b : waitForOutput(path, wanted)) {
        if (b != 0 && b != 0x80) return true;
    }
    return false;
}

// A module with cue 111: a loud square wave of 0.1 s at the game's lowest rate, which no device format can make
// all silence.
plat::Module* squareWaveModule() {
    std::vector<std::uint8_t> samples(11000 / 10);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 20) % 2 ? 250 : 5;
    const auto wave = std::uint16_t(plat::ResType::Wave);
    return plat::moduleFromBytes(
        plat::resfmt::writeContainer({{wave, 111, quorble_test::WaveBytes().fmt(1, 8, 11000).data(samples).bytes()}}));
}

// SDL's file-writing driver as the sound card, the output opened on it, a module with cue 111 and a device clock the
// test moves.
class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override {
        file = std::filesystem::temp_directory_path() /
               ("quorble-audio-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        if (!plat::openAudioOutput()) GTEST_SKIP() << "SDL has no file-writing audio driver here";
        module = squareWaveModule();
        ASSERT_NE(module, nullptr);
        plat::setSoundClock([this] { return now; });
        plat::clearSoundLog();
    }
    void TearDown() override {
        plat::closeAudioOutput();
        plat::setSoundClock(nullptr);
        if (module) plat::freeLibrary(module);
        std::filesystem::remove(file);
    }

    std::filesystem::path file;
    plat::Module* module = nullptr;
    std::uint64_t now = 0;
};

TEST_F(AudioOutput, APlayedCueReachesTheDeviceAndTheDecisionsStayTheSame) {
    EXPECT_TRUE(plat::playSoundResource(module, 111));
    EXPECT_FALSE(plat::playSoundResource(module, 111));  // still playing: dropped, as without a device
    // The cue starts at once, so the first 32 KB of output hold some of it whatever format the device took.
    EXPECT_TRUE(heardIn(file, 32768));
    plat::stopSound();
    ASSERT_EQ(plat::soundLog().size(), 3u);
    EXPECT_EQ(plat::soundLog()[2].kind, plat::SoundLogEntry::Kind::Stopped);
}

// An open device plays silence for ever (the disk driver writes it); a resting one is closed and writes nothing.
TEST_F(AudioOutput, TheDeviceRestsWhileNothingPlaysAndTheNextCueOpensItAgain) {
    // Closed within a few seconds of quiet: the file stops growing (for a whole second, which no open device's
    // thread, writing every 23 ms, stays away from it).
    bool rested = false;
    for (int i = 0; i < 20 && !rested; ++i) {
        std::error_code ec;
        const auto before = std::filesystem::file_size(file, ec);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        rested = std::filesystem::file_size(file, ec) == before;
    }
    EXPECT_TRUE(rested) << "the device never rested";
    std::filesystem::remove(file);  // the closed device's: a device opened again writes a new one
    now += 1000;
    EXPECT_TRUE(plat::playSoundResource(module, 111));
    // Opened again, the disk driver starts its file anew: the cue is in its first bytes.
    EXPECT_TRUE(heardIn(file, 32768)) << "the cue after a rest was not played";
}

}  // namespace
