// Test encoder for Oodle0 sections: an arithmetic coder driving the same
// adaptive models as the decoder, so every token list it accepts decodes back
// to the intended bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "granny/oodle0.hpp"

namespace vask {

// symbol 0: a literal (value: coded value; its low 8 bits are the byte);
// 1..64: a back-reference of that length symbol (value: the distance, 1 = the last byte).
struct Oodle0Token {
    uint32_t symbol = 0;
    uint32_t value = 0;
};

struct Oodle0SubStream {
    Oodle0Params params;
    std::vector<Oodle0Token> tokens;
};

struct Oodle0Encoded {
    std::vector<uint8_t> bytes;  // parameter blocks and stream, flushed even when `error` is set
    std::string error;           // empty when every token was coded
};

// The output length of a back-reference length symbol (1..64).
uint32_t oodle0_length_of(uint32_t symbol);

// Parameters that can code any byte string: full literal and control alphabets, and a window
// whose distances all fit the high-distance model.
Oodle0Params oodle0_default_params(uint32_t window = 0x3FFF8);

// Codes the three sub-streams' tokens. A token the models cannot take (a new symbol after the escape
// was switched off, a value outside its escape range, full symbol lists) stops the coding there:
// the stream so far is flushed and `error` names the token.
Oodle0Encoded oodle0_encode(std::span<const Oodle0SubStream> subs);

// Greedy LZ compression of `data` into a stream whose sub-streams end at stop0, stop1 and the end.
std::vector<uint8_t> oodle0_compress(std::span<const uint8_t> data, uint32_t stop0, uint32_t stop1,
                                     const Oodle0Params& params = oodle0_default_params());

// The tokens `oodle0_compress` would code (for tests that want to look at or alter them).
std::array<Oodle0SubStream, 3> oodle0_tokenize(std::span<const uint8_t> data, uint32_t stop0, uint32_t stop1,
                                               const Oodle0Params& params);

}  // namespace vask
