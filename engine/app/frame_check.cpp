/*
 * Gathers the start-up wiring mistakes of an app, unresolved orderings first and then empty hook
 * slots, and either ends the program with the list or logs it. NDEBUG decides which in
 * check_wiring. Both checks read what plugins left in the world, so they belong after the last
 * plugin is added.
 */
#include "engine/app/frame_check.hpp"

#include "engine/core/hooks.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"

namespace vask {

namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
}

std::vector<std::string> wiring_errors(App& app)
{
    std::vector<std::string> errors = frame_order_errors(app);
    for (std::string& e : hook_errors(app)) errors.push_back(std::move(e));
    return errors;
}

}  // namespace

std::vector<std::string> frame_order_errors(App& app)
{
    const auto* schedules = app.world().get_resource<const Schedules>();
    // An app without a Schedules resource has no orderings to resolve, so it reports none.
    return schedules ? schedules->unresolved_orderings() : std::vector<std::string>{};
}

std::vector<std::string> hook_errors(App& app)
{
    return empty_hook_errors(game_hooks(app.world()));
}

void require_wiring(App& app)
{
    const std::vector<std::string> errors = wiring_errors(app);
    if (!errors.empty()) fatal("wiring errors at start-up:{}", joined(errors));
}

void check_wiring(App& app)
{
#ifndef NDEBUG
    require_wiring(app);
#else
    for (const std::string& error : wiring_errors(app)) log_warn("vask", "wiring: {}", error);
#endif
}

}  // namespace vask
