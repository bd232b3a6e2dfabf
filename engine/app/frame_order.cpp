/*
 * Looks up the ordering constraints that name nothing in the app's Schedules and makes them fatal
 * or, with NDEBUG defined, logs one warning for each. It reads the schedules as they stand, so
 * systems added after the call go unchecked.
 */
#include "engine/app/frame_order.hpp"

#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    // The newline leads each entry, so the list starts below the message.
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
}

}  // namespace

std::vector<std::string> frame_order_errors(App& app)
{
    const auto* schedules = app.world().get_resource<const Schedules>();
    return schedules ? schedules->unresolved_orderings() : std::vector<std::string>{};
}

void require_frame_order(App& app)
{
    const std::vector<std::string> errors = frame_order_errors(app);
    if (!errors.empty()) fatal("frame order: constraints that name nothing:{}", joined(errors));
}

void check_frame_order(App& app)
{
#ifndef NDEBUG
    require_frame_order(app);
#else
    for (const std::string& error : frame_order_errors(app))
        log_warn("vask", "frame order: nothing named in {}", error);
#endif
}

}  // namespace vask
