// The one voice: which cues start, which are dropped while another plays, stops, and the log of every decision.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/data/resource_format.h"
#include "platform/resources.h"
#include "platform/sound.h"
#include "tests/platform/sound/wave_bytes.h"

namespace {

using Kind = plat::SoundLogEntry::Kind;

struct ModuleDeleter {
    void operator()(plat::Module* m) const { plat::freeLibrary(m); }
};

// Cues like the game's: a 70 ms tap at 11000 samples per second, a 280 ms pop, a 1.3 s big pop, and a broken one.
std::unique_ptr<plat::Module, ModuleDeleter> cueModule() {
    const auto wave = std::uint16_t(plat::ResType::Wave);
    std::vector<plat::resfmt::Resource> resources{
        {wave, 111, quorble_test::monoCue(11000, 70)},
        {wave, 124, quorble_test::monoCue(22050, 280)},
        {wave, 142, quorble_test::monoCue(22050, 1300)},
        {wave, 50, {'R', 'I', 'F', 'F', 0, 0, 0, 0}},
    };
    return std::unique_ptr<plat::Module, ModuleDeleter>(plat::moduleFromBytes(plat::resfmt::writeContainer(resources)));
}

class Voice : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(module_, nullptr);
        plat::setSoundClock([this] { return now_.load(); });
        plat::clearSoundLog();
    }
    void TearDown() override { plat::setSoundClock(nullptr); }

    bool play(std::uint32_t id, std::uint64_t at) {
        now_ = at;
        return plat::playSoundResource(module_.get(), id);
    }
    void stop(std::uint64_t at) {
        now_ = at;
        plat::stopSound();
    }
    static std::vector<std::tuple<Kind, std::uint32_t, std::uint64_t>> log() {
        std::vector<std::tuple<Kind, std::uint32_t, std::uint64_t>> out;
        for (const auto& e : plat::soundLog()) out.emplace_back(e.kind, e.id, e.deviceMs);
        return out;
    }

    std::unique_ptr<plat::Module, ModuleDeleter> module_ = cueModule();
    std::atomic<std::uint64_t> now_{0};
};

TEST_F(Voice, ACueDueWhileAnotherPlaysIsDroppedUntilTheFirstHasRunItsLength) {
    EXPECT_TRUE(play(142, 1000));   // 1300 ms
    EXPECT_FALSE(play(111, 1100));  // a tap during the big pop is not heard
    EXPECT_FALSE(play(124, 2299));
    EXPECT_TRUE(play(111, 2300));   // the big pop has ended
    EXPECT_FALSE(play(124, 2369));  // the tap lasts 70 ms (770 samples at 11000 per second)
    EXPECT_TRUE(play(124, 2370));
    using E = std::tuple<Kind, std::uint32_t, std::uint64_t>;
    EXPECT_EQ(log(), (std::vector<E>{{Kind::Started, 142, 1000},
                                      {Kind::Dropped, 111, 1100},
                                      {Kind::Dropped, 124, 2299},
                                      {Kind::Started, 111, 2300},
                                      {Kind::Dropped, 124, 2369},
                                      {Kind::Started, 124, 2370}}));
}

TEST_F(Voice, AStopEndsThePlayingCueAtOnce) {
    EXPECT_TRUE(play(142, 0));
    stop(200);
    EXPECT_TRUE(play(124, 200));
    using E = std::tuple<Kind, std::uint32_t, std::uint64_t>;
    EXPECT_EQ(log(), (std::vector<E>{{Kind::Started, 142, 0}, {Kind::Stopped, 0, 200}, {Kind::Started, 124, 200}}));
}

TEST_F(Voice, AStopWithNothingPlayingIsStillLogged) {
    stop(5);
    using E = std::tuple<Kind, std::uint32_t, std::uint64_t>;
    EXPECT_EQ(log(), (std::vector<E>{{Kind::Stopped, 0, 5}}));
}

TEST_F(Voice, MissingAndBrokenCuesAreDroppedAndLeaveTheVoiceFree) {
    EXPECT_FALSE(play(50, 10));   // not a WAVE file
    EXPECT_FALSE(play(999, 20));  // no such resource
    EXPECT_FALSE(plat::playSoundResource(nullptr, 124));
    EXPECT_TRUE(play(124, 30));
    const auto entries = log();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(std::get<0>(entries[0]), Kind::Dropped);
    EXPECT_EQ(std::get<0>(entries[1]), Kind::Dropped);
    EXPECT_EQ(std::get<0>(entries[2]), Kind::Dropped);
    EXPECT_EQ(entries[3], std::make_tuple(Kind::Started, 124u, std::uint64_t(30)));
}

TEST_F(Voice, TheLogKeepsTheNewestEntriesOnly) {
    EXPECT_TRUE(play(142, 0));
    for (int i = 0; i < 5000; ++i) play(111, 1);
    const auto entries = plat::soundLog();
    EXPECT_EQ(entries.size(), 4096u);
    EXPECT_EQ(entries.back().kind, Kind::Dropped);
    EXPECT_EQ(entries.front().kind, Kind::Dropped);  // the first Started has been pushed out
}

// Both game threads play cues; with time standing still exactly one of them may start.
TEST_F(Voice, TwoThreadsPlayingAtOnceStartOneCue) {
    now_ = 100;
    std::atomic<int> started{0};
    auto player = [&] {
        for (int i = 0; i < 300; ++i) {
            if (plat::playSoundResource(module_.get(), 124)) ++started;
        }
    };
    std::thread a(player), b(player);
    a.join();
    b.join();
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(plat::soundLog().size(), 600u);
}

}  // namespace
