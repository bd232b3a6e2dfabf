#pragma once

// The application: plugins, schedules of named systems, states and the frame loop.
//
// A frame: message buffers age, the frame hooks run (the media layer pumps window events there),
// then the schedules First, PreUpdate, StateTransition, Update, PostUpdate, Last, Render and
// AudioSync run in that order. Startup runs once before the first frame, followed by OnEnter of
// every state's initial value.
//
// Within a schedule, systems run one at a time in a topological order of their before/after
// constraints (ties: registration order); queued commands are applied after each system.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ecs.hpp"
#include "platform/state.hpp"

namespace vask {

class App;

// Ends the loop after the current frame; App::run returns the code.
struct AppExit {
    int code = 0;
};

enum class ScheduleKind : std::uint8_t {
    Startup,
    First,
    PreUpdate,
    StateTransition,
    Update,
    PostUpdate,
    Last,
    Render,
    AudioSync,
    OnEnter,
    OnExit,
};

struct ScheduleLabel {
    ScheduleKind kind = ScheduleKind::Update;
    std::uint32_t state_type = 0;  // OnEnter/OnExit: type_id of the state enum
    std::int64_t state_value = 0;
    const std::string* state_type_name = nullptr;  // for messages only

    friend bool operator==(const ScheduleLabel& a, const ScheduleLabel& b)
    {
        return a.kind == b.kind && a.state_type == b.state_type && a.state_value == b.state_value;
    }
    friend auto operator<=>(const ScheduleLabel& a, const ScheduleLabel& b)
    {
        return std::tie(a.kind, a.state_type, a.state_value) <=> std::tie(b.kind, b.state_type, b.state_value);
    }
};

inline constexpr ScheduleLabel Startup{ScheduleKind::Startup};
inline constexpr ScheduleLabel First{ScheduleKind::First};
inline constexpr ScheduleLabel PreUpdate{ScheduleKind::PreUpdate};
inline constexpr ScheduleLabel StateTransition{ScheduleKind::StateTransition};
inline constexpr ScheduleLabel Update{ScheduleKind::Update};
inline constexpr ScheduleLabel PostUpdate{ScheduleKind::PostUpdate};
inline constexpr ScheduleLabel Last{ScheduleKind::Last};
inline constexpr ScheduleLabel Render{ScheduleKind::Render};
inline constexpr ScheduleLabel AudioSync{ScheduleKind::AudioSync};

template <class S>
ScheduleLabel OnEnter(S value)
{
    return ScheduleLabel{ScheduleKind::OnEnter, type_id<S>(), static_cast<std::int64_t>(value), &type_name<S>()};
}
template <class S>
ScheduleLabel OnExit(S value)
{
    return ScheduleLabel{ScheduleKind::OnExit, type_id<S>(), static_cast<std::int64_t>(value), &type_name<S>()};
}

// "Update", "OnEnter(vask::AppState 2)".
std::string schedule_name(const ScheduleLabel& label);

// An exclusive system: the whole world, changes visible at once.
using SystemFn = std::function<void(World&)>;
// A system that also queues commands; they are applied right after it returns.
using CommandSystemFn = std::function<void(World&, Commands&)>;
// A run condition; evaluated at most once per schedule run, just before the first system it gates.
using Condition = std::function<bool(World&)>;

// A run condition with its result cached for one run of a schedule, so a condition shared by a set
// or a group is evaluated once.
struct ConditionState {
    explicit ConditionState(Condition c) : fn(std::move(c)) {}
    Condition fn;
    std::uint64_t evaluated_in = 0;
    bool value = false;
};

struct SystemSpec {
    std::string name;
    SystemFn fn;
    std::vector<std::string> after;
    std::vector<std::string> before;
    std::vector<std::string> sets;
    std::vector<std::shared_ptr<ConditionState>> conditions;
};

// One or more systems configured together. Settings made on a group apply to all its members; a
// run condition on a group is evaluated once for the whole group.
class Systems {
public:
    Systems(std::string name, SystemFn fn);
    Systems(std::string name, CommandSystemFn fn);

    // Runs after / before the system or set of that name (a name that does not exist in the
    // schedule orders nothing).
    Systems& after(const std::string& name);
    Systems& before(const std::string& name);
    Systems& in_set(const std::string& set);
    Systems& run_if(Condition condition);

    // Appends another group without ordering it.
    Systems& also(Systems other);

    const std::vector<SystemSpec>& specs() const { return specs_; }
    std::vector<SystemSpec>& specs() { return specs_; }

private:
    Systems() = default;
    template <class... G>
    friend Systems chain(Systems head, G... rest);
    std::vector<SystemSpec> specs_;
};

// `system("name", fn)`: a named system, exclusive (`void(World&)`) or with commands
// (`void(World&, Commands&)`).
template <class F>
Systems system(std::string name, F&& fn)
{
    if constexpr (std::is_invocable_v<F&, World&, Commands&>) {
        return Systems(std::move(name), CommandSystemFn(std::forward<F>(fn)));
    } else {
        return Systems(std::move(name), SystemFn(std::forward<F>(fn)));
    }
}

// Runs the groups in the order given; each group's commands are applied before the next starts.
template <class... G>
Systems chain(Systems head, G... rest)
{
    Systems out = std::move(head);
    std::vector<std::string> previous;
    for (const auto& s : out.specs_) previous.push_back(s.name);
    (
        [&](Systems next) {
            std::vector<std::string> names;
            for (auto& s : next.specs_) {
                s.after.insert(s.after.end(), previous.begin(), previous.end());
                names.push_back(s.name);
            }
            for (auto& s : next.specs_) out.specs_.push_back(std::move(s));
            previous = std::move(names);
        }(std::move(rest)),
        ...);
    return out;
}

// Ordering and run conditions of a named set; its members join it with in_set.
class SetConfig {
public:
    explicit SetConfig(std::string name) : name_(std::move(name)) {}
    SetConfig& after(const std::string& name)
    {
        after_.push_back(name);
        return *this;
    }
    SetConfig& before(const std::string& name)
    {
        before_.push_back(name);
        return *this;
    }
    SetConfig& run_if(Condition condition)
    {
        conditions_.push_back(std::move(condition));
        return *this;
    }

    const std::string& name() const { return name_; }
    const std::vector<std::string>& after_names() const { return after_; }
    const std::vector<std::string>& before_names() const { return before_; }
    const std::vector<Condition>& conditions() const { return conditions_; }

private:
    std::string name_;
    std::vector<std::string> after_;
    std::vector<std::string> before_;
    std::vector<Condition> conditions_;
};

// Run conditions.
template <class S>
Condition in_state(S value)
{
    return [value](World& world) {
        const auto* state = world.get_resource<const State<S>>();
        return state && state->get() == value;
    };
}
template <class T>
Condition resource_exists()
{
    return [](World& world) { return world.has_resource<T>(); };
}

class Schedule;

// Every schedule of the app, kept in the world so that exclusive systems can run one.
class Schedules {
public:
    Schedules();
    ~Schedules();
    Schedules(Schedules&&) noexcept;
    Schedules& operator=(Schedules&&) noexcept;

    Schedule& get_or_create(const ScheduleLabel& label);
    Schedule* find(const ScheduleLabel& label);

    // Every before/after of a system or a configured set that names neither a
    // system nor a set of its own schedule, as "Update: \"a\" after \"b\"".
    std::vector<std::string> unresolved_orderings() const;

private:
    std::map<ScheduleLabel, std::unique_ptr<Schedule>> schedules_;
};

// Runs one schedule now (nothing when it has no systems). A schedule may not run inside itself.
void run_schedule(World& world, const ScheduleLabel& label);

// The transition step of State<S>: OnExit(old), commands, new value, OnEnter(new).
template <class S>
void apply_state_transition(World& world)
{
    const auto* next = world.get_resource<const NextState<S>>();
    if (!next || !next->pending()) return;
    const S target = *world.resource<NextState<S>>().take();
    const S old = world.resource<const State<S>>().get();
    run_schedule(world, OnExit(old));
    world.flush_commands();
    world.insert_resource(State<S>(target));
    run_schedule(world, OnEnter(target));
    world.flush_commands();
}

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    World& world() { return world_; }

    // A plugin is a unit type with `void build(App&)`. Adding the same plugin type twice is a
    // configuration error that stops the program.
    template <class P>
    App& add_plugin()
    {
        return add_plugin(P{});
    }
    template <class P>
    App& add_plugin(P plugin)
    {
        register_plugin(type_id<P>(), type_name<P>());
        plugin.build(*this);
        return *this;
    }
    template <class P>
    bool has_plugin() const
    {
        return plugins_.contains(type_id<P>());
    }

    App& add_systems(const ScheduleLabel& label, Systems systems);
    App& configure_set(const ScheduleLabel& label, SetConfig set);

    template <class T>
    App& insert_resource(T&& value)
    {
        world_.insert_resource(std::forward<T>(value));
        return *this;
    }
    template <class T>
    App& init_resource()
    {
        world_.init_resource<T>();
        return *this;
    }
    // Registers a message type (idempotent).
    template <class T>
    App& add_message()
    {
        world_.register_message<T>();
        return *this;
    }

    // Adds State<S> with `initial`, NextState<S> and the transition step (idempotent: a second call
    // keeps the first initial value).
    template <class S>
    App& init_state(S initial)
    {
        if (world_.has_resource<State<S>>()) return *this;
        world_.insert_resource(State<S>(initial));
        world_.insert_resource(NextState<S>{});
        initial_enters_.push_back([](World& w) { run_schedule(w, OnEnter(w.resource<const State<S>>().get())); });
        return add_systems(StateTransition,
                           system("apply_state_transition<" + type_name<S>() + ">", apply_state_transition<S>));
    }

    // Runs one frame (Startup and the initial OnEnter first, on the first call).
    void update();
    // Hands the app to the runner (by default: update until exit) and returns the exit code.
    int run();

    // Replaces the main loop; the runner calls update() until exit_code() has a value.
    void set_runner(std::function<int(App&)> runner);
    // Runs at the start of every frame, after the message buffers age and before First.
    void add_frame_hook(std::function<void(World&)> hook);

    // Set after a frame in which AppExit was written: the first non-zero code of that frame, else 0.
    std::optional<int> exit_code() const { return exit_code_; }

private:
    void register_plugin(std::uint32_t id, const std::string& name);

    World world_;
    std::set<std::uint32_t> plugins_;
    std::vector<std::function<void(World&)>> initial_enters_;
    std::vector<std::function<void(World&)>> frame_hooks_;
    std::function<int(App&)> runner_;
    MessageReader<AppExit> exit_reader_;
    std::optional<int> exit_code_;
    bool started_ = false;
};

}  // namespace vask
