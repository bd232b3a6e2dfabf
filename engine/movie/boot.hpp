// The boot chain of logo movies, and what happens when any other movie ends.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/flow_requests.hpp"

namespace vask {

class World;

// The step after a boot movie ends; clears boot_chain at the chain's end or on a skip.
FlowStep next_boot_step(MovieRequest& request, std::string_view finished, bool skipped);

// What happens after a movie outside the boot chain ends.
void on_movie_finished(World& world, std::string_view finished);

}  // namespace vask
