/*
 * Drives App one frame at a time and checks the order in which systems run, when their conditions
 * are asked, and how messages, exit codes and plugins carry through a frame. Systems leave
 * evidence either in a Trace resource, which the frame helper empties and reads back, or in locals
 * captured by reference. Trace has to be inserted before the first frame, because traced systems
 * append to it without creating it. Configuration mistakes end the process, so the last test
 * provokes them as death tests.
 */
#include "platform/app.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vask {
namespace {

using Trace = std::vector<std::string>;

// A system that appends its name to the Trace resource.
Systems traced(const std::string& name)
{
    // The closure keeps its own copy of the name, since it runs in later frames, long after the
    // argument is gone.
    return system(name, [name](World& w) { w.resource<Trace>().push_back(name); });
}

// Clearing before the update leaves only this frame's entries in the result. The copy returned
// stays valid when the next frame clears the resource.
Trace frame(App& app)
{
    app.world().resource<Trace>().clear();
    app.update();
    return app.world().resource<Trace>();
}

TEST(Schedule, orders_by_constraints_and_breaks_ties_by_registration)
{
    App app;
    app.insert_resource(Trace{});
    // Constraints may name systems that are registered later: "d" refers to "b" two lines before
    // "b" exists.
    app.add_systems(Update, traced("d").after("b"));
    app.add_systems(Update, traced("a"));
    app.add_systems(Update, traced("b").in_set("Late"));
    app.add_systems(Update, traced("c").in_set("Late"));
    app.add_systems(Update, traced("e").before("a"));
    // A name that matches nothing adds no constraint and is no error: the frame still runs and "f"
    // only waits for the set.
    app.add_systems(Update, traced("f").after("Late").after("no such system"));
    app.configure_set(Update, SetConfig("Late").after("a"));
    // e before a; a before the set {b, c}; d after b; f after the whole set. Once b has run, d and
    // c are both ready and d, registered first, goes first.
    EXPECT_EQ(frame(app), (Trace{"e", "a", "b", "d", "c", "f"}));
    // A second frame gives the same order, so sorting leaves nothing behind that changes the next
    // run.
    EXPECT_EQ(frame(app), (Trace{"e", "a", "b", "d", "c", "f"}));
}

TEST(Schedule, runs_the_frame_schedules_in_order_and_startup_once)
{
    App app;
    app.insert_resource(Trace{});
    // Registered back to front on purpose.
    app.add_systems(AudioSync, traced("audio"));
    app.add_systems(Render, traced("render"));
    app.add_systems(Last, traced("last"));
    app.add_systems(PostUpdate, traced("post"));
    app.add_systems(Update, traced("update"));
    app.add_systems(StateTransition, traced("transition"));
    app.add_systems(PreUpdate, traced("pre"));
    app.add_systems(First, traced("first"));
    app.add_systems(Startup, traced("startup"));
    app.add_frame_hook([](World& w) { w.resource<Trace>().push_back("hook"); });
    const Trace every_frame{"hook", "first", "pre", "transition", "update", "post", "last", "render", "audio"};
    Trace first = every_frame;
    // Startup comes even before the frame hook, and only in the first frame.
    first.insert(first.begin(), "startup");
    EXPECT_EQ(frame(app), first);
    EXPECT_EQ(frame(app), every_frame);
}

// Used both as a component and as a resource, which are stored apart: spawning one does not touch
// the other.
struct Marker {
    int value = 0;
};

TEST(Schedule, a_chain_applies_each_systems_commands_before_the_next)
{
    App app;
    app.insert_resource(Trace{});
    app.add_systems(Update, chain(system("spawn",
                                         [](World&, Commands& commands) {
                                             // Spawning adds an entity each frame, while inserting
                                             // the resource replaces the one before. The counts
                                             // therefore go 1, 2 and the resource value stays 2.
                                             commands.spawn(Marker{1});
                                             commands.insert_resource(Marker{2});
                                         }),
                                  system("count",
                                         [](World& w) {
                                             // Seeing "1/2" in the very first frame needs the
                                             // commands of "spawn" to be applied before this
                                             // system starts, not at the end of the schedule.
                                             w.resource<Trace>().push_back(std::to_string(w.query<Marker>().count()) +
                                                                           "/" +
                                                                           std::to_string(w.resource<Marker>().value));
                                         }),
                                  traced("third")));
    EXPECT_EQ(frame(app), (Trace{"1/2", "third"}));
    EXPECT_EQ(frame(app), (Trace{"2/2", "third"}));
}

TEST(Schedule, run_conditions_are_evaluated_once_per_frame_before_what_they_gate)
{
    App app;
    app.insert_resource(Trace{});
    int set_checks = 0;
    int group_checks = 0;
    bool open = false;
    // The opener flips the flag to true, false, true over three frames, so the gated systems run
    // in the first and third. Reading the condition before the opener would invert that.
    app.configure_set(Update, SetConfig("Gated").run_if([&](World&) {
        ++set_checks;
        return open;
    }));
    // The opener runs before the set, so the set's condition must be read after it.
    app.add_systems(Update, system("opener", [&](World&) { open = !open; }));
    app.add_systems(Update, traced("s1").in_set("Gated").after("opener"));
    app.add_systems(Update, traced("s2").in_set("Gated").after("opener"));
    // Conditions put on the joined group gate both systems, and all of them must hold. Here g1 and
    // g2 wait until the Marker resource exists.
    app.add_systems(Update, traced("g1")
                                .also(traced("g2"))
                                .run_if([&](World&) {
                                    ++group_checks;
                                    return true;
                                })
                                .run_if(resource_exists<Marker>()));

    EXPECT_EQ(frame(app), (Trace{"s1", "s2"}));
    EXPECT_EQ(frame(app), Trace{});
    app.world().insert_resource(Marker{});
    EXPECT_EQ(frame(app), (Trace{"s1", "s2", "g1", "g2"}));
    EXPECT_EQ(set_checks, 3);
    // The counter reaches 3, not 6, because two systems share one check per frame. It also counts
    // the first two frames, where the other condition was false, so a failing condition does not
    // spare this one.
    EXPECT_EQ(group_checks, 3);
}

TEST(Schedule, a_system_sees_changes_made_since_it_last_ran)
{
    App app;
    app.insert_resource(Marker{});
    std::vector<bool> seen;
    bool write = true;
    // No constraint links the two systems, so registration order puts the reader first. Each write
    // is therefore seen one frame later.
    app.add_systems(Update, system("reader", [&](World& w) { seen.push_back(w.resource_changed<Marker>()); }));
    app.add_systems(Update, system("writer", [&](World& w) {
                        // With the flag off the resource is not accessed at all, so nothing can
                        // mark it as changed.
                        if (write) w.resource<Marker>().value++;
                    }));
    app.update();  // first run: the insertion counts as a change
    app.update();  // the writer changed it after the reader's previous run
    write = false;
    app.update();  // changed during the previous frame, after the reader ran
    app.update();  // nothing new
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false}));
}

struct Ping {
    int frame = 0;
};

TEST(App, a_message_reaches_readers_before_and_after_its_writer_once_each)
{
    App app;
    app.add_message<Ping>();
    int frame_number = 0;
    std::vector<std::string> seen;
    auto reader = [&](const std::string& who) {
        // Each closure owns its reader and keeps it between frames, which is how one message
        // reaches both systems but neither of them twice. The lambda is mutable because reading
        // needs a non-const reader.
        return [&seen, who, r = MessageReader<Ping>{}](World& w) mutable {
            r.for_each(w, [&](const Ping& p) { seen.push_back(who + std::to_string(p.frame)); });
        };
    };
    app.add_systems(PreUpdate, system("early", reader("early")));
    app.add_systems(Update, system("writer", [&](World& w) {
                        if (++frame_number == 1) w.write_message(Ping{1});
                    }));
    app.add_systems(Last, system("late", reader("late")));
    for (int i = 0; i < 4; ++i) app.update();
    // The message is written in Update of frame 1. "late" runs in Last of that same frame; "early"
    // has already run by then and gets it in frame 2.
    EXPECT_EQ(seen, (std::vector<std::string>{"late1", "early1"}));
    // Messages do not pile up: by the end of the fourth frame the single one has been dropped.
    EXPECT_TRUE(app.world().resource<const Messages<Ping>>().empty());
}

TEST(App, exits_after_the_frame_that_asks_with_its_code)
{
    App app;
    int frames = 0;
    app.add_systems(Update, system("count", [&](World& w) {
                        // Both systems raise the same counter. Frame 1 takes it to 1 and 2, frame
                        // 2 to 3, where the exit is requested, and then to 4 in Last.
                        if (++frames == 3) w.write_message(AppExit{7});
                    }));
    app.add_systems(Last, system("after_exit_request", [&](World&) { ++frames; }));
    EXPECT_EQ(app.run(), 7);
    EXPECT_EQ(frames, 4);  // the frame that asked still finished
    EXPECT_EQ(app.exit_code(), 7);
}

TEST(App, a_nonzero_exit_code_wins_over_zero_in_the_same_frame)
{
    App app;
    app.add_systems(Update, system("exits", [](World& w) {
                        w.write_message(AppExit{0});
                        // The first nonzero code is kept: 0 gives way to 3, and the later 4 does
                        // not replace it.
                        w.write_message(AppExit{3});
                        w.write_message(AppExit{4});
                    }));
    app.update();
    EXPECT_EQ(app.exit_code(), 3);
}

TEST(App, a_custom_runner_replaces_the_loop)
{
    App app;
    int frames = 0;
    app.add_systems(Update, system("count", [&](World&) { ++frames; }));
    // The runner has to call update itself, and its return value becomes the result of run.
    app.set_runner([](App& a) {
        a.update();
        a.update();
        return 5;
    });
    EXPECT_EQ(app.run(), 5);
    EXPECT_EQ(frames, 2);
}

struct Inner {
    void build(App& app) const { app.init_resource<Marker>(); }
};
// Inner has to be added first: its build creates the Marker resource that the next line writes to.
// This relies on add_plugin building at once instead of at the first frame.
struct Outer {
    void build(App& app) const
    {
        app.add_plugin<Inner>();
        app.world().resource<Marker>().value = 1;
    }
};

TEST(App, plugins_build_once_and_may_add_other_plugins)
{
    App app;
    app.add_plugin(Outer{});
    EXPECT_TRUE(app.has_plugin<Outer>());
    EXPECT_TRUE(app.has_plugin<Inner>());
    EXPECT_EQ(app.world().resource<Marker>().value, 1);
}

using AppDeathTest = ::testing::Test;

TEST_F(AppDeathTest, configuration_errors_stop_the_program)
{
    // EXPECT_DEATH runs the block in a child process and matches its standard error against the
    // pattern. Outer already adds Inner, so adding Inner by hand is the second time.
    EXPECT_DEATH(
        {
            App app;
            app.add_plugin<Outer>();
            app.add_plugin<Inner>();
        },
        "plugin .*Inner added twice");
    // "a" waits for "c", "b" for "a" and "c" for "b", so none can go first. "free" has no
    // constraints and is not part of the cycle.
    EXPECT_DEATH(
        {
            App app;
            app.add_systems(Update, system("a", [](World&) {}).after("c"));
            app.add_systems(Update, system("b", [](World&) {}).after("a"));
            app.add_systems(Update, system("c", [](World&) {}).after("b"));
            app.add_systems(Update, system("free", [](World&) {}));
            app.update();
        },
        "schedule Update: ordering cycle among systems \"a\", \"b\", \"c\"");
    // The cycle runs through a set: "a" is in S, S goes before "a2", and "a2" goes before S.
    EXPECT_DEATH(
        {
            App app;
            app.add_systems(Update, system("a", [](World&) {}).in_set("S"));
            app.configure_set(Update, SetConfig("S").before("a2"));
            app.add_systems(Update, system("a2", [](World&) {}).before("S"));
            app.update();
        },
        "ordering cycle");
    // No update is called here, so the duplicate name is refused at registration and not when the
    // schedule first runs.
    EXPECT_DEATH(
        {
            App app;
            app.add_systems(Update, system("twice", [](World&) {}));
            app.add_systems(Update, system("twice", [](World&) {}));
        },
        "system \"twice\" added twice");
}

}  // namespace
}  // namespace vask
