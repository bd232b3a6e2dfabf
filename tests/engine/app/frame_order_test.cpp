#include "engine/app/frame_order.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
            require_frame_order(app);
        },
        "send_debug_action\" before \"update_logic_host");
}

TEST(FrameOrderTest, the_assembled_game_orders_only_against_what_it_registers)
{
    test::reset_test_config();
    auto app = test::make_game_app();
    EXPECT_EQ(frame_order_errors(*app), std::vector<std::string>{});
}

}  // namespace
}  // namespace vask
