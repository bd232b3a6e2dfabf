// Captions of scripted speech. Nothing is shown yet.
#pragma once

namespace vask {

class App;

struct CaptionPlugin {
    void build(App& app) const;
};

}  // namespace vask
