// A minigame screen for robot tests: robots built from their scene records
// through the real factory, an optional player, an animation table, and a
// fake host whose random numbers a test can script.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "logic/actors/robots/robots.hpp"
#include "logic/actors/walker.hpp"
#include "tests/logic/actors/support/actor_fixtures.hpp"

namespace vask::test {

struct RobotDesc {
    std::string_view tag = "KBOT";
    std::string_view name = "bot";
    float x = 0, y = 0;
    int16_t mode = 0;
    float speed = 0.5f;
    int16_t param1 = 0, param2 = 0;
    int16_t width = 100, height = 100;
    uint16_t heading = 0;
};

template <class T>
void put_at(std::vector<uint8_t>& r, size_t pos, T v)
{
    std::memcpy(r.data() + pos, &v, sizeof v);
}

// A full-length robot record with the description's values.
inline std::vector<uint8_t> robot_record(const RobotDesc& s)
{
    std::vector<uint8_t> r(s.tag == "GBOT" || s.tag == "LBOT" ? 156 : 124, 0);
    std::memcpy(r.data(), s.tag.data(), 4);
    std::memcpy(r.data() + 6, s.name.data(), std::min<size_t>(s.name.size(), 31));
    put_at(r, 38, 1.0f);
    put_at(r, 42, s.x);
    put_at(r, 46, s.y);
    put_at(r, 54, s.heading);
    put_at(r, 60, s.width);
    put_at(r, 62, s.height);
    put_at(r, 112, s.mode);
    put_at(r, 114, s.speed);
    put_at(r, 118, s.param1);
    put_at(r, 120, s.param2);
    return r;
}

// Animations every robot test character has, one second a loop unless named.
inline void add_robot_anims(AnimTable& t, std::string_view name)
{
    for (const char* anim : {"idle1", "idle2", "walk", "run", "rotate", "attack", "hit", "death", "death2", "death3",
                             "victory", "getup", "slip", "fall", "murder"})
        add_anim_length(t, name, anim, 1.0f);
    add_anim_length(t, name, "kill", 1.5f);
    add_anim_length(t, name, "jump", 0.5f);
}

struct RobotWorld {
    FakeHost host;
    ActorWorld w;

    // Idle variants off: they draw random numbers and replace animations.
    RobotWorld()
    {
        w.sound_bank = "zrmga";
        w.idle_variety_off = true;
    }

    // Through the factory, as the scene loader builds it; active and visible
    // unless the test clears them.
    size_t add(const RobotDesc& s, bool activate = true)
    {
        add_robot_anims(w.anims, s.name);
        Actor a = read_tagged_actor_record(s.tag, robot_record(s));
        if (auto c = make_robot_controller(a)) a.controller = std::move(c);
        if (activate) a.active = a.visible = true;
        return push_actor(w, std::move(a));
    }

    size_t add_player(float x, float y, std::string_view name = "qj", int16_t width = 100, int16_t height = 100)
    {
        add_robot_anims(w.anims, name);
        Actor a = new_actor(true, "PLAY", name);
        a.position = {x, y, 0};
        a.sprite_size = {width, height};
        const size_t row = push_actor(w, std::move(a));
        w.player = row;
        return row;
    }

    Actor& actor(size_t row) { return w.actors[row]; }

    template <class T>
    T& ctl(size_t row)
    {
        T* c = controller_as<T>(w.actors[row].controller.get());
        if (c == nullptr) throw std::logic_error("row has another controller");
        return *c;
    }

    void frame(float dt = 16.0f) { update_actors(w, host, dt); }
    void frames(int n, float dt = 16.0f)
    {
        for (int i = 0; i < n; ++i) frame(dt);
    }

    std::vector<RobotCall> robot_calls() const
    {
        std::vector<RobotCall> out;
        for (const ActorOutput& o : w.output)
            if (const auto* r = std::get_if<ActorOutput::Robot>(&o.value)) out.push_back(r->call);
        return out;
    }
};

// A player controller that answers one field, for robots that ask the player.
class FieldController final : public CharController {
public:
    FieldController(uint16_t key, float value) : key_(key), value_(value) {}
    std::type_index type_id() const override { return typeid(FieldController); }
    float get_field(uint16_t key) const override { return key == key_ ? value_ : 0.0f; }

private:
    uint16_t key_;
    float value_;
};

}  // namespace vask::test
