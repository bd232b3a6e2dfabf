// The hub world's bookkeeping. Nothing is kept yet; refresh_hub stays empty.
#pragma once

namespace vask {

class App;

struct HubPlugin {
    void build(App& app) const;
};

}  // namespace vask
