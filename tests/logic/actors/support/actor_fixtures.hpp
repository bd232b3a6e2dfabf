// Small builders for actor tests: ASCII-art walk maps, worlds with a few
// actors and an animation table, and a fixed-step frame loop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "logic/actors/grid.hpp"
#include "logic/actors/world.hpp"
#include "tests/logic/support/fake_host.hpp"

namespace vask::test {

// Rows of text, one character per cell: '#' blocked, anything else free.
// Line j is row j, character i is column i.
inline CombinedMap ascii_map(const std::vector<std::string_view>& rows)
{
    CombinedMap m{};
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < rows[j].size(); ++i)
            if (rows[j][i] == '#') m[i * 64 + j] = 1;
    return m;
}

inline AnimTable anims_for(std::string_view character, std::initializer_list<std::pair<const char*, float>> lengths)
{
    AnimTable t;
    for (const auto& [anim, length] : lengths) add_anim_length(t, character, anim, length);
    return t;
}

inline size_t add_char(ActorWorld& w, std::string_view name, Vec3 pos = {})
{
    Actor a = new_actor(false, "CHAR", name);
    a.position = pos;
    return push_actor(w, std::move(a));
}

inline size_t add_walker(ActorWorld& w, std::string_view tag, std::string_view name, Vec3 pos)
{
    Actor a = new_actor(true, tag, name);
    a.position = pos;
    return push_actor(w, std::move(a));
}

inline std::vector<std::string> events_of(const ActorWorld& w)
{
    std::vector<std::string> out;
    for (const ActorOutput& o : w.output)
        if (const auto* e = std::get_if<ActorOutput::ActorEvent>(&o.value)) out.push_back(e->event);
    return out;
}

// Steps every actor with a fixed frame time until pred holds or max frames ran;
// answers the frames run.
template <class Pred>
int run_frames(ActorWorld& w, FakeHost& host, float dt_ms, int max_frames, Pred pred)
{
    for (int f = 0; f < max_frames; ++f) {
        if (pred()) return f;
        update_actors(w, host, dt_ms);
    }
    return max_frames;
}

}  // namespace vask::test
