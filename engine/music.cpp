/*
 * Creates the MusicRequest resource with empty strings when the plugin is built.
 */
#include "engine/music.hpp"

#include "platform/app.hpp"

namespace vask {

void MusicPlugin::build(App& app) const
{
    app.init_resource<MusicRequest>();
}

}  // namespace vask
