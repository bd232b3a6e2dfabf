// GameStatePlugin: the game state with its options read from settings.ini, the
// pause reasons and the systems of users and pausing.
#pragma once

namespace vask {

class App;

struct GameStatePlugin {
    void build(App& app) const;
};

}  // namespace vask
