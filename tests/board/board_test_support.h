// Helpers shared by the board tests: boards from pictures, and the generator's formula written out again.
#pragma once

#include <concepts>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/random.h"

// Loads a picture (the board_text format) into the board; a malformed picture fails the test.
void loadPicture(Board& board, std::string_view picture);

// The picture as formatBoard would write it, so that expected pictures may be laid out freely.
std::string canonicalPicture(std::string_view picture);

// The handheld generator's formula, kept apart from the code under test so that draw orders can be checked.
struct ReferenceDraws {
    uint32_t state;
    int32_t next() {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFFu);
    }
    int32_t scaled(int32_t n) { return static_cast<int32_t>((int64_t{n} * next()) / 32767); }
    int32_t colour() {
        const int32_t v = scaled(5);
        return v == 5 ? 4 : v;
    }
};

// A seed whose first draw is r (0..32767): runs the generator's step backwards.
uint32_t seedForFirstDraw(int32_t r);

// A fixture holding a generator and a board that draws from it.
struct BoardHolder {
    Random random;
    Board board{random};
};

// Names parameterised cases after their name field, so that a failure says which picture broke.
struct CaseName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return info.param.name;
    }
};

// Prints a case as its name in test listings instead of its raw bytes. The case structs live in each
// file's unnamed namespace, so this overload must live there too to be found.
namespace {
template <typename Case>
    requires requires(const Case& c) {
        { c.name } -> std::convertible_to<const char*>;
    }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
}  // namespace
