// A recording host for the drag-and-drop puzzles: set_actor_pos on a plain
// sprite also moves the sprite's rectangle, as the engine does, so hit tests
// see the pieces where the scene put them.
#pragma once

#include "tests/logic/support/fake_host.hpp"

namespace vask {

class SpriteHost : public FakeHost {
public:
    void set_actor_pos(ObjectId id, float x, float y, float z) override
    {
        FakeHost::set_actor_pos(id, x, y, z);
        if (FakeObject* o = object(id); o && o->bounds) {
            o->bounds->x = x;
            o->bounds->y = y;
        }
    }
};

}  // namespace vask
