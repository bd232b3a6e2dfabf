// Searches the PLAY controller's files share.
#pragma once

#include <optional>

#include "base/arith.hpp"
#include "logic/actors/players/services.hpp"

namespace vask::play_detail {

// The FORM platform under the player's feet: its top within 25 of his lower
// edge, nearest in x (under 999).
std::optional<ObjectEntry> platform_search(EngineHost& host, const Actor& a);
// The first ROPE whose x lies within 9 of search_x and that reaches from
// above y + 50 to below his lower edge - 10; `skip` is passed over.
std::optional<ObjectEntry> rope_search(EngineHost& host, const Actor& a, int32_t search_x,
                                       std::optional<ObjectId> skip);
// Whether any CBOT robot's picture overlaps the rectangle.
bool cbot_overlaps(const ActorWorld& w, const ObjectBox& rect);

inline int32_t trunc16(float v)
{
    return saturating_cast<int16_t>(v);
}

}  // namespace vask::play_detail
