// DejaVu Sans, built into the executable so the UI never depends on the
// fonts of the machine it runs on.
#pragma once

#include <cstdint>
#include <span>

namespace vask {

std::span<const uint8_t> embedded_font_dejavu_sans();

}  // namespace vask
