// Helpers shared by the board tests.
#include "board_test_support.h"

#include <gtest/gtest.h>

#include "board/board_text.h"

void loadPicture(Board& board, std::string_view picture) {
    std::string error;
    if (!parseBoard(picture, board, error)) {
        ADD_FAILURE() << "bad picture in test: " << error << "\n" << picture;
    }
}

std::string canonicalPicture(std::string_view picture) {
    Random random;
    Board board(random);
    loadPicture(board, picture);
    return formatBoard(board);
}

uint32_t seedForFirstDraw(int32_t r) {
    // The multiplier is odd, so it has an inverse modulo 2^32; Newton's iteration doubles the correct bits.
    const uint32_t a = 214013u;
    uint32_t inverse = a;
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - a * inverse;
    }
    const uint32_t target = static_cast<uint32_t>(r) << 16;
    return (target - 2531011u) * inverse;
}
