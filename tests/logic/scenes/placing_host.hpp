// A fake host whose set_actor_pos moves a sprite's rectangle too, as the
// engine's does for a plain scene sprite, so puzzles that put pieces on a
// shelf see them move. Like the engine, object_at can be kept to the objects
// that have a hotspot.
#pragma once

#include <set>

#include "tests/logic/support/fake_host.hpp"

namespace vask {

class PlacingHost : public FakeHost {
public:
    void set_actor_pos(ObjectId object, float x, float y, float z) override
    {
        FakeHost::set_actor_pos(object, x, y, z);
        if (FakeObject* o = this->object(object); o && o->bounds) {
            o->bounds->x = x;
            o->bounds->y = y;
        }
    }

    // When not empty, object_at finds only these (the front-most by depth).
    std::set<ObjectId> hotspots;
    std::optional<ObjectId> object_at(int32_t x, int32_t y) override
    {
        const std::optional<ObjectId> any = FakeHost::object_at(x, y);
        if (hotspots.empty()) return any;
        const FakeObject* best = nullptr;
        for (const ObjectId id : hotspots) {
            const FakeObject* o = object(id);
            if (!o || !o->bounds) continue;
            const ObjectRect& r = *o->bounds;
            const auto px = static_cast<float>(x), py = static_cast<float>(y);
            if (px < r.x || py < r.y || px > r.x + r.width || py > r.y + r.height) continue;
            if (!best || o->depth < best->depth) best = o;
        }
        return best ? std::optional<ObjectId>(best->id) : std::nullopt;
    }

    // A scene sprite at (x, y) of size w x h, its position the same corner at depth z.
    ObjectId add_sprite(std::string name, float x, float y, float w, float h, float z = 0)
    {
        FakeObject o;
        o.name = std::move(name);
        o.bounds = ObjectRect{x, y, w, h};
        o.position = LogicPos3{x, y, z};
        o.z = z;
        return add_object(std::move(o));
    }
};

}  // namespace vask
