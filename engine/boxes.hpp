// Item boxes: 3D item models rendered into their own images. None exist yet.
#pragma once

namespace vask {

class App;

struct BoxesPlugin {
    void build(App& app) const;
};

}  // namespace vask
