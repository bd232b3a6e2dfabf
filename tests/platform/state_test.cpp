/*
 * Checks state transitions that are driven by resources: a request stored in NextState is taken up
 * during an update, between PreUpdate and Update, running the exit systems of the old mode and
 * then the enter systems of the new one. The fixture's systems append to a shared Trace, and
 * state_frame returns what a single frame logged. Tests that make requests first spend a frame on
 * entering the initial mode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app.hpp"

namespace vask {
namespace {

// The numeric values matter: traces name modes by number, so "enter 3" is Playing, and one run
// condition compares against 2. Reordering the list breaks those expectations.
enum class Mode { Intro, Launcher, Loading, Playing, Movie };

using Trace = std::vector<std::string>;

struct SceneThing {};

// Only stores the request; the change itself happens in the next update.
void request(World& world, Mode mode)
{
    world.resource<NextState<Mode>>().set(mode);
}

// Empties the trace first, so entries from earlier frames do not leak in, and returns a copy that
// later frames cannot alter.
Trace state_frame(App& app)
{
    app.world().resource<Trace>().clear();
    app.update();
    return app.world().resource<Trace>();
}

// Logs every enter and exit of every mode, flagging an enter that does not see its own state.
class States : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.insert_resource(Trace{});
        app.init_state(Mode::Intro);
        for (Mode m : {Mode::Intro, Mode::Launcher, Mode::Loading, Mode::Playing, Mode::Movie}) {
            const std::string name = std::to_string(static_cast<int>(m));
            // The name and mode are captured by value because the system runs long after this loop
            // iteration has ended.
            app.add_systems(OnEnter(m), system("enter" + name, [name, m](World& w) {
                                const bool current = w.resource<const State<Mode>>() == m;
                                w.resource<Trace>().push_back("enter " + name + (current ? "" : " (stale state)"));
                            }));
            app.add_systems(OnExit(m),
                            system("exit" + name, [name](World& w) { w.resource<Trace>().push_back("exit " + name); }));
        }
    }
    App app;
};

TEST_F(States, the_initial_state_is_entered_after_startup)
{
    app.add_systems(Startup, system("startup", [](World& w) { w.resource<Trace>().push_back("startup"); }));
    EXPECT_EQ(state_frame(app), (Trace{"startup", "enter 0"}));
    // The initial mode is entered once, so a second frame without a request logs nothing.
    EXPECT_EQ(state_frame(app), Trace{});
}

TEST_F(States, a_request_runs_exit_then_enter_at_the_transition_point)
{
    app.add_systems(PreUpdate, system("pre", [](World& w) { w.resource<Trace>().push_back("pre"); }));
    app.add_systems(Update, system("update", [](World& w) { w.resource<Trace>().push_back("update"); }));
    state_frame(app);
    request(app.world(), Mode::Launcher);
    EXPECT_EQ(state_frame(app), (Trace{"pre", "exit 0", "enter 1", "update"}));
    EXPECT_EQ(app.world().resource<const State<Mode>>().get(), Mode::Launcher);
    // The transition uses the request up; otherwise it would be repeated in the following frame.
    EXPECT_FALSE(app.world().resource<const NextState<Mode>>().pending().has_value());
    // Requesting the current state leaves and enters it again.
    request(app.world(), Mode::Launcher);
    EXPECT_EQ(state_frame(app), (Trace{"pre", "exit 1", "enter 1", "update"}));
}

TEST_F(States, a_request_made_on_entering_waits_for_the_next_frame)
{
    // The request is made while the transition is running, yet Loading still lasts a full frame:
    // one update logs "exit 0", "enter 2" and the next "exit 2", "enter 3".
    app.add_systems(OnEnter(Mode::Loading), system("go_on", [](World& w) { request(w, Mode::Playing); }));
    state_frame(app);
    request(app.world(), Mode::Loading);
    EXPECT_EQ(state_frame(app), (Trace{"exit 0", "enter 2"}));
    EXPECT_EQ(app.world().resource<const State<Mode>>().get(), Mode::Loading);
    EXPECT_EQ(state_frame(app), (Trace{"exit 2", "enter 3"}));
    EXPECT_EQ(state_frame(app), Trace{});
}

TEST_F(States, commands_of_the_exit_are_applied_before_the_enter_runs)
{
    app.add_systems(OnEnter(Mode::Playing), system("spawn", [](World&, Commands& c) { c.spawn(SceneThing{}); }));
    app.add_systems(OnExit(Mode::Playing), system("teardown", [](World& w, Commands& c) {
                        for (Entity e : w.query<SceneThing>().entities()) c.despawn(e);
                    }));
    // Starts at a number the query cannot reach here, so a counting system that never ran would be
    // noticed.
    std::size_t seen_on_enter = 99;
    app.add_systems(OnEnter(Mode::Playing),
                    system("count", [&](World& w) { seen_on_enter = w.query<SceneThing>().count(); }).after("spawn"));
    state_frame(app);
    request(app.world(), Mode::Playing);
    state_frame(app);
    EXPECT_EQ(seen_on_enter, 1u);  // the spawn was applied before the next OnEnter system
    // Playing is left and entered again. If the despawn were applied only after the enter systems,
    // the count would be 2.
    request(app.world(), Mode::Playing);
    state_frame(app);
    EXPECT_EQ(seen_on_enter, 1u);  // the old thing was gone before the new one came
}

TEST_F(States, in_state_gates_systems_and_the_state_resource_is_marked_changed)
{
    std::vector<std::string> runs;
    app.add_systems(Update, system("while_playing", [&](World& w) {
                                runs.push_back(w.resource_changed<State<Mode>>() ? "playing (changed)" : "playing");
                            }).run_if(in_state(Mode::Playing)));
    // A plain predicate works as a condition too. It holds for Intro (0) and not for Playing (3),
    // so "early" is logged in the first frame only.
    app.add_systems(Update, system("below_two", [&](World&) { runs.push_back("early"); }).run_if([](World& w) {
        return static_cast<int>(w.resource<const State<Mode>>().get()) < 2;
    }));
    state_frame(app);
    request(app.world(), Mode::Playing);
    state_frame(app);
    state_frame(app);
    // The changed mark is seen in the frame of the transition and is gone one frame later.
    EXPECT_EQ(runs, (std::vector<std::string>{"early", "playing (changed)", "playing"}));
}

}  // namespace
}  // namespace vask
