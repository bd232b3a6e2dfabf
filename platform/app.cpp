/*
 * Runs a program as named systems grouped into schedules, one frame per update(). A Systems value
 * gathers functions with their ordering names, sets and conditions; App hands its specs to the
 * Schedule for a label, held in the Schedules resource inside the World. Adding systems or
 * configuring a set only marks a schedule dirty, and its next run sorts the systems and resolves
 * their conditions before calling them. World carries the shared state: change ticks, queued
 * commands and messages, among them the AppExit that ends the loop.
 */
#include "platform/app.hpp"

#include <functional>
#include <queue>
#include <unordered_map>

#include "platform/log.hpp"

namespace vask {
namespace {

// Serial number of schedule runs; a cached condition result belongs to one run.
std::uint64_t next_run_serial()
{
    // Counts up before returning, so the first run gets 1 and 0 never names an early run.
    static std::uint64_t serial = 0;
    return ++serial;
}

// Calls the condition at most once per run, so systems sharing it all get the same answer even if
// one of them changes what it tests.
bool evaluate(ConditionState& condition, World& world, std::uint64_t run)
{
    if (condition.evaluated_in != run) {
        condition.evaluated_in = run;
        condition.value = condition.fn(world);
    }
    return condition.value;
}

}  // namespace

std::string schedule_name(const ScheduleLabel& label)
{
    // Indexed by the numeric value of ScheduleKind, so the order here must follow that enum.
    static constexpr const char* names[] = {"Startup", "First",  "PreUpdate", "StateTransition", "Update", "PostUpdate",
                                            "Last",    "Render", "AudioSync", "OnEnter",         "OnExit"};
    const char* name = names[static_cast<std::size_t>(label.kind)];
    if (label.kind == ScheduleKind::OnEnter || label.kind == ScheduleKind::OnExit) {
        return fmt::format("{}({} {})", name, label.state_type_name ? *label.state_type_name : "state",
                           label.state_value);
    }
    return name;
}

Systems::Systems(std::string name, SystemFn fn)
{
    specs_.push_back(SystemSpec{std::move(name), std::move(fn), {}, {}, {}, {}});
}

Systems::Systems(std::string name, CommandSystemFn fn)
{
    // Commands go to the world's queue, which the schedule applies when the system returns.
    SystemFn wrapped = [fn = std::move(fn)](World& world) {
        Commands commands(world);
        fn(world, commands);
    };
    specs_.push_back(SystemSpec{std::move(name), std::move(wrapped), {}, {}, {}, {}});
}

// Marks only the specs held at this point; systems joined later through also() don't get the
// constraint, so the order of chained calls matters. The same goes for before(), in_set() and
// run_if().
Systems& Systems::after(const std::string& name)
{
    for (auto& s : specs_) s.after.push_back(name);
    return *this;
}

Systems& Systems::before(const std::string& name)
{
    for (auto& s : specs_) s.before.push_back(name);
    return *this;
}

Systems& Systems::in_set(const std::string& set)
{
    for (auto& s : specs_) s.sets.push_back(set);
    return *this;
}

Systems& Systems::run_if(Condition condition)
{
    // One state shared by the whole group, which is what lets evaluate() answer for all of them
    // from a single call.
    auto shared = std::make_shared<ConditionState>(std::move(condition));
    for (auto& s : specs_) s.conditions.push_back(shared);
    return *this;
}

Systems& Systems::also(Systems other)
{
    // The joined specs keep their own constraints; joining adds no order between the two groups.
    for (auto& s : other.specs_) specs_.push_back(std::move(s));
    return *this;
}

class Schedule {
public:
    explicit Schedule(ScheduleLabel label) : label_(label) {}

    void add(std::vector<SystemSpec> specs)
    {
        // run() holds a reference into systems_ while a system executes, and growing the vector
        // could leave it dangling.
        if (running_) fatal("schedule {}: systems added while it runs", schedule_name(label_));
        for (auto& spec : specs) {
            // The name maps to the index the system is about to take. Systems are never removed,
            // so that index stays valid.
            if (!names_.emplace(spec.name, systems_.size()).second) {
                fatal("schedule {}: system \"{}\" added twice", schedule_name(label_), spec.name);
            }
            // A last-run tick of 0 stands until the system first executes.
            systems_.push_back(Entry{std::move(spec), 0});
        }
        dirty_ = true;
    }

    void configure_set(const SetConfig& config)
    {
        if (running_) fatal("schedule {}: set configured while it runs", schedule_name(label_));
        // Creates the set on first mention and adds to it on later ones, so several calls for one
        // set accumulate. Even an empty configuration makes the name count as known in
        // unresolved().
        SetEntry& set = sets_[config.name()];
        set.after.insert(set.after.end(), config.after_names().begin(), config.after_names().end());
        set.before.insert(set.before.end(), config.before_names().begin(), config.before_names().end());
        for (const auto& c : config.conditions()) set.conditions.push_back(std::make_shared<ConditionState>(c));
        dirty_ = true;
    }

    void run(World& world)
    {
        if (running_) fatal("schedule {} run inside itself", schedule_name(label_));
        if (dirty_) build_order();
        running_ = true;
        const std::uint64_t run = next_run_serial();
        // A system may run another schedule from its body; its own last-run tick has to be back in
        // the world when that inner run returns.
        const Tick outer_last_run = world.last_run_tick();
        for (std::size_t index : order_) {
            Entry& entry = systems_[index];
            // A skipped system keeps its old last_run, so when it next executes, its span of
            // changes reaches back to its last real execution.
            if (!conditions_hold(entry, world, run)) continue;
            // Taken before the body and stored after it, so last_run marks the start of this
            // execution even if nested runs advance the counter meanwhile.
            const Tick tick = world.increment_change_tick();
            world.set_last_run_tick(entry.last_run);
            entry.spec.fn(world);
            entry.last_run = tick;
            // Applied before the next system starts, so that system and its conditions already see
            // the result.
            if (world.has_pending_commands()) world.flush_commands();
        }
        world.set_last_run_tick(outer_last_run);
        running_ = false;
    }

    // Constraints whose name is neither a system of this schedule nor a set
    // that has members or was configured here.
    void unresolved(std::vector<std::string>& out) const
    {
        std::set<std::string> sets;
        for (const auto& [name, set] : sets_) sets.insert(name);
        for (const Entry& e : systems_) sets.insert(e.spec.sets.begin(), e.spec.sets.end());
        auto check = [&](const std::string& who, const char* relation, const std::string& name) {
            if (!names_.contains(name) && !sets.contains(name))
                out.push_back(fmt::format("{}: \"{}\" {} \"{}\"", schedule_name(label_), who, relation, name));
        };
        for (const Entry& e : systems_) {
            for (const auto& name : e.spec.after) check(e.spec.name, "after", name);
            for (const auto& name : e.spec.before) check(e.spec.name, "before", name);
        }
        for (const auto& [set_name, set] : sets_) {
            for (const auto& name : set.after) check(set_name, "after", name);
            for (const auto& name : set.before) check(set_name, "before", name);
        }
    }

private:
    // The guards are borrowed pointers; the states belong to the shared pointers in the spec and
    // in SetEntry. They live on the heap, so growing those vectors doesn't move them.
    struct Entry {
        SystemSpec spec;
        Tick last_run;
        // The conditions of its sets, in set order, then its own; resolved with the order.
        std::vector<ConditionState*> guards{};
    };
    struct SetEntry {
        std::vector<std::string> after;
        std::vector<std::string> before;
        std::vector<std::shared_ptr<ConditionState>> conditions;
    };

    static bool conditions_hold(const Entry& entry, World& world, std::uint64_t run)
    {
        // Stops at the first false condition, so later ones are not called on behalf of this
        // system.
        for (ConditionState* c : entry.guards) {
            if (!evaluate(*c, world, run)) return false;
        }
        return true;
    }

    void resolve_guards()
    {
        for (Entry& entry : systems_) {
            entry.guards.clear();
            for (const std::string& set_name : entry.spec.sets) {
                auto set = sets_.find(set_name);
                // A set that was never configured has no conditions to contribute.
                if (set == sets_.end()) continue;
                for (auto& c : set->second.conditions) entry.guards.push_back(c.get());
            }
            for (auto& c : entry.spec.conditions) entry.guards.push_back(c.get());
        }
    }

    // Turns names into edges between system indices, then sorts them. Constraints on a set expand
    // to its members: a set of 2 ordered after a set of 3 with no member in common gives 6 edges.
    void build_order()
    {
        const std::size_t n = systems_.size();
        std::unordered_map<std::string, std::vector<std::size_t>> members;
        for (std::size_t i = 0; i < n; ++i) {
            for (const auto& set : systems_[i].spec.sets) members[set].push_back(i);
        }
        // A name may match a system and a set at once, and then both count. With no match, the
        // constraint is logged and has no effect.
        auto resolve = [&](const std::string& name) {
            std::vector<std::size_t> out;
            if (auto it = names_.find(name); it != names_.end()) out.push_back(it->second);
            if (auto it = members.find(name); it != members.end())
                out.insert(out.end(), it->second.begin(), it->second.end());
            if (out.empty())
                log_debug("vask::app", "schedule {}: nothing named \"{}\" to order against", schedule_name(label_),
                          name);
            return out;
        };

        std::vector<std::vector<std::size_t>> next(n);
        std::vector<std::size_t> incoming(n, 0);
        auto edge = [&](std::size_t from, std::size_t to) {
            // Lets a system be ordered against a set it belongs to without waiting for itself.
            if (from == to) return;
            // Duplicate edges are harmless: two copies raise the count by 2 and are later taken
            // off one by one.
            next[from].push_back(to);
            ++incoming[to];
        };
        for (std::size_t i = 0; i < n; ++i) {
            for (const auto& name : systems_[i].spec.after) {
                for (std::size_t j : resolve(name)) edge(j, i);
            }
            for (const auto& name : systems_[i].spec.before) {
                for (std::size_t j : resolve(name)) edge(i, j);
            }
        }
        for (const auto& [set_name, set] : sets_) {
            auto found = members.find(set_name);
            if (found == members.end()) continue;
            for (const auto& name : set.after) {
                for (std::size_t j : resolve(name)) {
                    for (std::size_t m : found->second) edge(j, m);
                }
            }
            for (const auto& name : set.before) {
                for (std::size_t j : resolve(name)) {
                    for (std::size_t m : found->second) edge(m, j);
                }
            }
        }

        // Kahn's algorithm; among the systems ready to run, the earliest registered goes first.
        std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
        // With systems 0, 1 and 2, where 0 comes after 2, the queue starts with 1 and 2 and the
        // order becomes 1, 2, 0.
        for (std::size_t i = 0; i < n; ++i) {
            if (incoming[i] == 0) ready.push(i);
        }
        order_.clear();
        while (!ready.empty()) {
            const std::size_t i = ready.top();
            ready.pop();
            order_.push_back(i);
            for (std::size_t j : next[i]) {
                if (--incoming[j] == 0) ready.push(j);
            }
        }
        // Systems on a cycle never reach a count of zero. The list also names those that merely
        // wait behind the cycle.
        if (order_.size() != n) {
            std::string stuck;
            for (std::size_t i = 0; i < n; ++i) {
                if (incoming[i] > 0) stuck += (stuck.empty() ? "\"" : ", \"") + systems_[i].spec.name + "\"";
            }
            fatal("schedule {}: ordering cycle among systems {}", schedule_name(label_), stuck);
        }
        resolve_guards();
        dirty_ = false;
    }

    ScheduleLabel label_;
    std::vector<Entry> systems_;
    std::unordered_map<std::string, std::size_t> names_;
    std::map<std::string, SetEntry> sets_;
    std::vector<std::size_t> order_;
    bool dirty_ = true;
    bool running_ = false;
};

// Defined here, where Schedule is a complete type, as destroying the owned schedules requires.
Schedules::Schedules() = default;
Schedules::~Schedules() = default;
Schedules::Schedules(Schedules&&) noexcept = default;
Schedules& Schedules::operator=(Schedules&&) noexcept = default;

Schedule& Schedules::get_or_create(const ScheduleLabel& label)
{
    auto& slot = schedules_[label];
    // Each schedule has its own allocation, so one that is running stays put while others are
    // created.
    if (!slot) slot = std::make_unique<Schedule>(label);
    return *slot;
}

Schedule* Schedules::find(const ScheduleLabel& label)
{
    auto it = schedules_.find(label);
    return it == schedules_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Schedules::unresolved_orderings() const
{
    std::vector<std::string> out;
    for (const auto& [label, schedule] : schedules_) schedule->unresolved(out);
    return out;
}

// Does nothing when the world has no Schedules or nothing was registered under the label.
void run_schedule(World& world, const ScheduleLabel& label)
{
    auto* schedules = world.get_resource<Schedules>();
    if (!schedules) return;
    if (Schedule* schedule = schedules->find(label)) schedule->run(world);
}

App::App()
{
    // Must be in place before add_systems() or configure_set(), which look it up in the world.
    world_.insert_resource(Schedules{});
    world_.register_message<AppExit>();
}

App::~App() = default;

void App::register_plugin(std::uint32_t id, const std::string& name)
{
    // The id decides what counts as a duplicate; the name serves only the message.
    if (!plugins_.insert(id).second) fatal("plugin {} added twice", name);
}

App& App::add_systems(const ScheduleLabel& label, Systems systems)
{
    world_.resource<Schedules>().get_or_create(label).add(std::move(systems.specs()));
    return *this;
}

App& App::configure_set(const ScheduleLabel& label, SetConfig set)
{
    world_.resource<Schedules>().get_or_create(label).configure_set(set);
    return *this;
}

// The first call runs Startup and the initial state entries ahead of the regular frame. An exit
// request is read only at the end, so the frame that raises it still runs all its schedules.
void App::update()
{
    if (!started_) {
        started_ = true;
        run_schedule(world_, Startup);
        world_.flush_commands();
        for (auto& enter : initial_enters_) {
            enter(world_);
            world_.flush_commands();
        }
    }
    world_.update_messages();
    for (auto& hook : frame_hooks_) {
        hook(world_);
        world_.flush_commands();
    }
    for (const ScheduleLabel& label :
         {First, PreUpdate, StateTransition, Update, PostUpdate, Last, Render, AudioSync}) {
        run_schedule(world_, label);
    }
    world_.flush_commands();

    std::optional<int> code;
    exit_reader_.for_each(world_, [&](const AppExit& exit) {
        // The first non-zero code wins over any zero: exits of 0, 3 and 5 in one frame give 3.
        if (!code || (*code == 0 && exit.code != 0)) code = exit.code;
    });
    // Once set, the code is kept; exits from later frames don't replace it.
    if (code && !exit_code_) exit_code_ = code;
}

int App::run()
{
    // A runner replaces the loop entirely, and its return value becomes the result without a look
    // at exit_code_.
    if (runner_) return runner_(*this);
    while (!exit_code_) update();
    return *exit_code_;
}

void App::set_runner(std::function<int(App&)> runner)
{
    runner_ = std::move(runner);
}

void App::add_frame_hook(std::function<void(World&)> hook)
{
    // Hooks run in the order added, after the message update and before First.
    frame_hooks_.push_back(std::move(hook));
}

}  // namespace vask
