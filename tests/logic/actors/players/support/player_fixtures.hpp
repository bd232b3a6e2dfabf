// Builders for player tests: a world with one player of a kind made by the
// factory, scene objects with bounds, and the player calls the world queued.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "logic/actors/players/player.hpp"
#include "logic/actors/world.hpp"
#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask::test {

// Every animation exists and lasts `length` seconds, so a once-played one ends
// 0.1 s early (the blend margin), after length - 0.1 s.
inline AnimTable any_anims(float length = 1.0f)
{
    AnimTable t;
    t.all_exist = true;
    t.default_length = length;
    return t;
}

struct PlayerWorld {
    FakeHost host;
    ActorWorld w;
    size_t row = 0;

    PlayerWorld(std::string_view tag, int16_t mode, Vec3 pos, std::array<int16_t, 2> size = {150, 150})
    {
        w.anims = any_anims();
        w.idle_variety_off = true;  // idle variants would draw random numbers of their own
        w.sound_bank = "scene";
        w.scene_state.lives = 3;
        row = add(tag, mode, pos, size);
        w.player = row;
    }
    size_t add(std::string_view tag, int16_t mode, Vec3 pos, std::array<int16_t, 2> size = {150, 150},
               std::string_view name = "qj")
    {
        Actor a = new_actor(true, tag, name);
        a.position = pos;
        a.mode = mode;
        a.sprite_size = size;
        if (auto c = make_player_controller(a)) a.controller = std::move(c);
        return push_actor(w, std::move(a));
    }
    // A robot actor with the default controller: the players only read its position and flags.
    size_t add_robot(std::string_view tag, Vec3 pos, std::array<int16_t, 2> size = {100, 100},
                     std::string_view name = "bot")
    {
        Actor a = new_actor(true, tag, name);
        a.position = pos;
        a.sprite_size = size;
        return push_actor(w, std::move(a));
    }
    ObjectId object(std::string_view tag, float x, float y, float width, float height, std::string_view name = "",
                    std::optional<uint16_t> number = std::nullopt)
    {
        return host.add_object({.name = std::string(name),
                                .tag = std::string(tag),
                                .number = number,
                                .bounds = ObjectRect{x, y, width, height}});
    }
    Actor& a() { return w.actors[row]; }
    template <class T>
    T& kind()
    {
        return *controller_as<T>(w.actors[row].controller.get());
    }
    void frames(int n, float dt = 16.0f)
    {
        for (int i = 0; i < n; ++i) update_actors(w, host, dt);
    }
    // Steps until pred holds; answers the frames run (max when it never did).
    template <class Pred>
    int until(Pred pred, int max = 2000, float dt = 16.0f)
    {
        return run_frames(w, host, dt, max, pred);
    }
    std::string anim() const { return w.actors[row].anim.current.value_or(""); }
};

inline std::vector<PlayerCall> player_calls(const ActorWorld& w)
{
    std::vector<PlayerCall> out;
    for (const ActorOutput& o : w.output)
        if (const auto* p = std::get_if<ActorOutput::Player>(&o.value)) out.push_back(p->call);
    return out;
}

// The calls' trace forms, for readable comparisons.
inline std::vector<std::string> call_names(const ActorWorld& w)
{
    std::vector<std::string> out;
    for (const PlayerCall& c : player_calls(w)) out.push_back(player_call_trace(c));
    return out;
}

template <class T>
size_t count_calls(const ActorWorld& w)
{
    size_t n = 0;
    for (const PlayerCall& c : player_calls(w)) n += std::holds_alternative<T>(c.value);
    return n;
}

}  // namespace vask::test
