// Characters of a scene. Nothing is spawned yet; the hook sound_off stays empty.
#pragma once

namespace vask {

class App;

struct CharsPlugin {
    void build(App& app) const;
};

}  // namespace vask
