#include "engine/app/frame_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/frame_order.hpp"
#include "engine/core/hooks.hpp"
#include "platform/app.hpp"
#include "tests/engine/support/app_test_support.hpp"

namespace vask {
namespace {

void nothing(World&) {}

struct WiringCase {
    const char* name;
    std::function<void(App&)> wire;
    std::vector<std::string> errors;
};

TEST(FrameOrderTest, constraints_must_name_a_system_or_set_of_their_own_schedule)
{
    const WiringCase cases[] = {
        {"a system of the same schedule",
         [](App& app) {
             app.add_systems(Update, system("a", nothing));
             app.add_systems(Update, system("b", nothing).after("a"));
         },
         {}},
        {"a set with members",
         [](App& app) {
             app.add_systems(Update, system("a", nothing).in_set("Stage"));
             app.add_systems(Update, system("b", nothing).before("Stage"));
         },
         {}},
        {"a configured set without members",
         [](App& app) {
             app.configure_set(Update, SetConfig("Stage"));
             app.add_systems(Update, system("b", nothing).before("Stage"));
         },
         {}},
        {"a name nobody registers",
         [](App& app) { app.add_systems(Update, system("b", nothing).after("nowhere")); },
         {"Update: \"b\" after \"nowhere\""}},
        {"a system of another schedule",
         [](App& app) {
             app.add_systems(PreUpdate, system("a", nothing));
             app.add_systems(Update, system("b", nothing).before("a"));
         },
         {"Update: \"b\" before \"a\""}},
        {"a set ordered against nothing",
         [](App& app) {
             app.configure_set(Update, SetConfig("Stage").after("nowhere"));
             app.add_systems(Update, system("a", nothing).in_set("Stage"));
         },
         {"Update: \"Stage\" after \"nowhere\""}},
    };
    for (const WiringCase& c : cases) {
        App app;
        c.wire(app);
        EXPECT_EQ(frame_order_errors(app), c.errors) << c.name;
    }
}

TEST(FrameOrderDeathTest, a_constraint_naming_an_unknown_system_stops_the_start)
{
    EXPECT_DEATH(
        {
            App app;
            app.add_systems(Update, system("send_debug_action", nothing).before(frame::kUpdateLogicHost));
            require_wiring(app);
        },
        "send_debug_action\" before \"update_logic_host");
}

TEST(FrameOrderTest, the_assembled_game_orders_only_against_what_it_registers)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    EXPECT_EQ(frame_order_errors(*app), std::vector<std::string>{});
}

TEST(HookCheckTest, the_assembled_game_registers_every_hook)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    EXPECT_EQ(hook_errors(*app), std::vector<std::string>{});
}

TEST(HookCheckTest, an_app_missing_a_plugin_names_the_empty_slots)
{
    App app;
    register_hook(app.world(), &GameHooks::after_movie, nothing, "a test plugin");
    const std::vector<std::string> errors = hook_errors(app);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "hook after_movie: nothing registered"), 0);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "hook start_script: nothing registered"), 1);
    EXPECT_EQ(errors.size(), hook_slots(GameHooks{}).size() - 1);
}

TEST(HookCheckDeathTest, an_empty_slot_stops_the_start)
{
    EXPECT_DEATH(
        {
            App app;
            require_wiring(app);
        },
        "hook scene_function: nothing registered");
}

TEST(HookCheckDeathTest, a_second_registration_of_a_slot_stops_the_program)
{
    EXPECT_DEATH(
        {
            App app;
            register_hook(app.world(), &GameHooks::refresh_hub, nothing, "FirstPlugin");
            register_hook(app.world(), &GameHooks::refresh_hub, nothing, "SecondPlugin");
        },
        "hook refresh_hub: registered by FirstPlugin and again by SecondPlugin");
}

}  // namespace
}  // namespace vask
