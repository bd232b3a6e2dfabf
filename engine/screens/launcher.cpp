/*
 * Carries the player from a cold start to the Loading state: a backdrop is spawned, a timed card
 * plays over it, and a panel then waits for a folder and a press of Play. The systems share world
 * resources rather than calling each other: IntroClock drives the card, while Vfs, GameFolder and
 * CheckedFolder together decide the status. Both the status line and the Play button derive from
 * current_status, which is worked out afresh on each call. A successful play() queues the opened
 * data as Vfs and requests Loading, whose entry systems clear the launcher, the backdrop and any
 * remains of the card.
 */
#include "engine/screens/launcher.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/files.hpp"
#include "engine/av/art.hpp"
#include "engine/files/game_dir.hpp"
#include "engine/files/text_tables.hpp"
#include "engine/files/vfs.hpp"
#include "engine/state/app_state.hpp"
#include "platform/app.hpp"
#include "platform/input.hpp"
#include "platform/log.hpp"
#include "platform/picker.hpp"
#include "platform/render.hpp"
#include "platform/text.hpp"
#include "platform/time.hpp"
#include "platform/transform.hpp"
#include "platform/ui.hpp"
#include "platform/window.hpp"

namespace vask {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLauncherLog = "vask::launcher";
// The intro card's spawn, which the backdrop goes before.
constexpr const char* kSpawnIntro = "spawn_intro";

// One picture pixel covers 4 x 4 world units, so the 320 x 240 backdrop spans 1280 x 960.
constexpr float kArtScale = 4.0f;
constexpr int kBubbleCount = 28;

const Color kTitleYellow = Color::srgb(1.0f, 0.92f, 0.35f);
const Color kButtonYellow = Color::srgb(0.98f, 0.80f, 0.20f);
const Color kButtonHot = Color::srgb(1.0f, 0.90f, 0.45f);
const Color kButtonGrey = Color::srgb(0.45f, 0.45f, 0.50f);
const Color kButtonInk = Color::srgb(0.10f, 0.12f, 0.22f);

// Only the picture is enlarged: x, y and z are world units and are not multiplied by the scale.
Transform art_transform(float x, float y, float z)
{
    return Transform::from_xyz(x, y, z).with_scale(glm::vec3(kArtScale));
}

// Gives 0 when there is no virtual clock, so the animations stand still instead of failing.
float virtual_delta(World& world)
{
    const auto* time = world.get_resource<const Time<Virtual>>();
    return time ? time->delta_secs() : 0.0f;
}

float virtual_elapsed(World& world)
{
    const auto* time = world.get_resource<const Time<Virtual>>();
    return time ? time->elapsed_secs() : 0.0f;
}

// Folds two cases into one empty result: no GameFolder resource, and a GameFolder whose path is
// unset.
std::optional<fs::path> game_folder(World& world)
{
    const auto* folder = world.get_resource<const GameFolder>();
    return folder ? folder->path : std::nullopt;
}

// The status line's font size, and the panel's padding and border on each side.
constexpr float kStatusFontSize = 20.0f;
// This and kStatusFontSize must match the max_width and font size that spawn_launcher gives the
// status node; otherwise lines are measured for a different layout than the one drawn.
constexpr float kStatusMaxWidth = 1000.0f;
constexpr float kPanelInset = 48.0f + 4.0f;

// What was last found wrong with a game folder as a whole, kept because the
// check reads the folder's whole listing: the status line asks every frame.
struct CheckedFolder {
    // The folder the verdict belongs to; folder_problem checks afresh when asked about a different
    // path.
    fs::path path;
    // Empty means the folder passed the check, so a good result is remembered as well as a bad
    // one.
    std::optional<std::string> problem;
};

// Why the launcher cannot play `folder`. The top of the folder is looked at
// every frame (it may vanish under the launcher); the rest once per folder.
std::optional<std::string> folder_problem(World& world, const fs::path& folder)
{
    // This result is returned without being stored, so a folder that vanishes and comes back falls
    // back on the verdict already kept for it.
    if (auto problem = game_dir_problem(folder)) return problem;
    auto* checked = world.get_resource<CheckedFolder>();
    // One verdict is kept at a time. Switching from folder A to B replaces A's entry, and going
    // back to A runs the full check again.
    if (!checked || checked->path != folder) {
        checked = &world.insert_resource(CheckedFolder{folder, unplayable_folder_reason(folder)});
    }
    return checked->problem;
}

// Gathers what launcher_status_text needs from the world. Without a TextSystem or a font store,
// fit.width stays unset and the path is shown at full length.
LauncherStatus current_status(World& world)
{
    StatusFit fit;
    auto* text = world.get_resource<TextSystem>();
    const auto* fonts = world.get_resource<const Assets<Font>>();
    if (text && fonts) {
        // The status text uses the default font, which the empty handle picks.
        fit.width = [text, fonts](std::string_view line) {
            return text->cache.measure(*fonts, Handle<Font>{}, line, kStatusFontSize);
        };
        fit.max_width = kStatusMaxWidth;
        // Narrow windows lower the limit. At 800 wide it is 800 - 2 * 52 - 16 = 680; at 1280 the
        // sum gives 1160 and the cap of 1000 holds.
        if (const std::optional<Entity> window = primary_window(world))
            fit.max_width = std::min(fit.max_width,
                                     world.get<const Window>(*window).resolution.width() - 2.0f * kPanelInset - 16.0f);
    }
    const bool embedded = world.has_resource<Vfs>();
    const std::optional<fs::path> folder = game_folder(world);
    // With built-in data the folder is not examined at all, since launcher_status_text would
    // ignore the answer.
    const std::optional<std::string> problem = !embedded && folder ? folder_problem(world, *folder) : std::nullopt;
    return launcher_status_text(embedded, folder, problem, fit);
}

void request_app_state(World& world, AppState state)
{
    world.resource<NextState<AppState>>().set(state);
}

TextShadow launcher_shadow()
{
    return TextShadow{{4.0f, 4.0f}, Color::srgba(0, 0, 0, 0.75f)};
}

// Cancelling the dialog leaves the current folder and its verdict as they were. A pick that is not
// a game folder still becomes the current one, so the status line can say what is wrong with it,
// but it is not saved for later runs.
void choose_folder(World& world)
{
    auto* dialog = world.get_resource<const FolderDialog>();
    if (!dialog || !dialog->picker) return;
    std::optional<fs::path> start = game_folder(world);
    // An empty path counts as no starting folder for the dialog.
    if (start && start->empty()) start.reset();
    // Blocks the frame until the user closes the dialog.
    const std::optional<fs::path> picked = dialog->picker->pick_folder(kPickerTitle, start);
    if (!picked) return;
    fs::path folder = normalize_game_dir(*picked);
    if (is_game_dir(folder)) {
        // A failure to save costs only a warning; the folder is still used for this run.
        const SaveGameDirResult saved = save_game_dir(process_env(), folder);
        if (saved.warning) log_warn(kLauncherLog, "{}", *saved.warning);
    }
    // Picked again, a folder is looked at again: the user may have mended it meanwhile.
    world.remove_resource<CheckedFolder>();
    // The path is moved from here, so this has to stay after the check and the save that read it.
    world.init_resource<GameFolder>().path = std::move(folder);
}

// Either requests Loading or leaves the launcher as it is with a reason to show. With a Vfs
// already present there is nothing to open, and the folder is not consulted.
void play(World& world, Commands& commands)
{
    if (world.has_resource<Vfs>()) {
        request_app_state(world, AppState::Loading);
        return;
    }
    const std::optional<fs::path> folder = game_folder(world);
    // A grey Play button still carries its Action and Interaction, so a press on it does arrive
    // here and has to be turned down.
    if (!folder || folder_problem(world, *folder)) return;
    auto vfs = open_game_data(*folder);
    // The folder may have changed since it was checked: the status line then says why it cannot play.
    std::optional<std::string> problem = vfs ? incomplete_game_reason(*vfs) : vfs.error();
    if (problem) {
        log_error(kLauncherLog, "could not open game folder {}: {}", path_text(*folder), *problem);
        // Overwriting the cached verdict is what makes the failure visible: the next
        // current_status reads this problem for the same path and disables Play.
        world.insert_resource(CheckedFolder{*folder, std::move(problem)});
        return;
    }
    // The data arrives mid-frame: systems later in this frame may read texts
    // before learn_text_key sees it in the next one.
    commands.insert_resource(learn_text_key_from(*vfs));
    // The line above reads from the opened data, so this move must come second.
    commands.insert_resource(std::move(*vfs));
    request_app_state(world, AppState::Loading);
}

// Builds two entities: the button, whose Action is what handle_launcher_buttons looks for, and a
// child holding the label.
void spawn_button(Commands& commands, Entity row, std::string label, Action action)
{
    Node node;
    node.padding = Edges{22, 22, 12, 12};
    node.border = Edges::all(3);
    auto button = commands.spawn(node, Button{}, Interaction::None, action, BackgroundColor{kButtonYellow},
                                 BorderColor{kButtonInk}, BorderRadius{10});
    // The marker lets the colour systems single out Play, the one button that can be disabled.
    if (action == Action::Play) button.insert(PlayButton{});
    button.set_parent(row);
    UiText text;
    text.text = std::move(label);
    text.font_size = 26.0f;
    text.color = kButtonInk;
    commands.spawn(Node{}, std::move(text)).set_parent(button.id());
}

// Despawns every entity with T together with its descendants.
template <class T>
void despawn_all_with(World& world)
{
    // A recursive despawn may take along an entity that also has T and comes later in the list,
    // hence the check before each one.
    for (Entity e : world.query<const T>().entities())
        if (world.is_alive(e)) world.despawn_recursive(e);
}

}  // namespace

// --- Backdrop scene ----------------------------------------------------------------------------

void spawn_launcher_scene(World& world, Commands& commands)
{
    // LauncherPlugin::build inserts LauncherArt, so it must have run before this system does.
    const LauncherArt& art = world.resource<const LauncherArt>();
    commands.spawn(Sprite{.image = art.images[0]}, art_transform(0, 0, 0), LauncherScene{});
    commands.spawn(Sprite{.image = art.images[1]}, art_transform(-200, 40, 2), LauncherScene{}, Critter{});
    for (int i = 0; i < kBubbleCount; ++i) {
        const auto fi = static_cast<float>(i);
        // The product is taken before the remainder, giving speeds from 30 to 79. For bubble 4, 52
        // % 50 = 2, so it rises at 32 units per second. The index itself serves as the phase, so
        // neighbours sway one radian apart.
        const Bubble bubble{30.0f + static_cast<float>(13 * i % 50), fi};
        // Sine and cosine of widely spaced angles scatter the bubbles without a random generator:
        // the layout is the same on each run and stays within 640 by 480 units of the centre.
        const float x = 640.0f * std::sin(97.13f * fi);
        const float y = 480.0f * std::cos(41.7f * fi);
        // Images 2 to 4 are the bubble sizes, taken in turn. Depth runs from 1.0 to 1.027, which
        // keeps the bubbles in front of the backdrop at 0, behind the critter at 2, and at
        // distinct depths among themselves.
        commands.spawn(Sprite{.image = art.images[2 + i % 3]}, art_transform(x, y, 1.0f + 0.001f * fi), LauncherScene{},
                       bubble);
    }
}

void ensure_launcher_scene(World& world, Commands& commands)
{
    // Coming from Intro the scene is still there, because despawn_intro removes just the card's
    // own entities; spawning again would double the sprites.
    if (world.query<const LauncherScene>().count() > 0) return;
    spawn_launcher_scene(world, commands);
}

void animate_bubbles(World& world)
{
    const float dt = virtual_delta(world);
    const float elapsed = virtual_elapsed(world);
    world.query<const Bubble, Transform>().each([&](const Bubble& bubble, Transform& t) {
        t.translation.y += bubble.speed * dt;
        // The sway is a per-frame nudge, not scaled by the frame time.
        t.translation.x += 0.4f * std::sin(1.5f * elapsed + bubble.phase);
        // The jump happens 20 units outside the backdrop, whose edges lie at 480 and -480. Only y
        // is reset, so a bubble returns in the column it had drifted to.
        if (t.translation.y > 500.0f) t.translation.y = -500.0f;
    });
}

// Computes the position from elapsed time instead of adding to it, so the spawn position is
// overwritten on the first update. x swings 420 either way in about 25 seconds, while y bobs
// between 42 and 78. The cosine has the sign of the horizontal speed, which is why it decides the
// mirroring.
void animate_critter(World& world)
{
    const float e = virtual_elapsed(world);
    world.query<const Critter, Transform, Sprite>().each([&](const Critter&, Transform& t, Sprite& sprite) {
        t.translation.x = 420.0f * std::sin(0.25f * e);
        t.translation.y = 60.0f + 18.0f * std::sin(1.7f * e);
        // The picture faces right; it is mirrored while the critter swims left.
        sprite.flip_x = std::cos(0.25f * e) < 0.0f;
    });
}

// --- Intro card --------------------------------------------------------------------------------

void spawn_intro(World&, Commands& commands)
{
    commands.insert_resource(IntroClock{0.0f});
    // At depth 50 the curtain hides the backdrop, at depths 0 to 2, but not the texts at 60. Its
    // 2000 units a side more than cover the 1280 x 960 picture.
    commands.spawn(Sprite{.color = Color::black(), .custom_size = glm::vec2(2000.0f, 2000.0f)},
                   Transform::from_xyz(0, 0, 50), IntroItem{}, Curtain{});
    // The texts start fully transparent, so they cannot flash up before animate_intro first sets
    // their alpha.
    commands.spawn(Text2d{.text = "ZANDOR REEF\nRESCUE",
                          .font_size = 72.0f,
                          .color = kTitleYellow.with_alpha(0.0f),
                          .justify = TextAlign::Center,
                          .line_height = 1.2f},
                   Transform::from_xyz(0, 120, 60), IntroItem{}, Title{});
    // Without the Title marker this line fades with the rest but keeps its place.
    commands.spawn(Text2d{.text = "native engine",
                          .font_size = 28.0f,
                          .color = Color::srgba(0.85f, 0.97f, 1.0f, 0.0f),
                          .justify = TextAlign::Center,
                          .line_height = 1.2f},
                   Transform::from_xyz(0, 10, 60), IntroItem{});
}

// Derives the whole look of the card from the clock, so moving the clock is enough to jump to
// another moment; skip_intro relies on that.
void animate_intro(World& world)
{
    IntroClock& clock = world.init_resource<IntroClock>();
    clock.seconds += virtual_delta(world);
    const float t = clock.seconds;

    // Opaque at 0 seconds, half gone at 0.75 and fully clear from 1.5 on.
    const float curtain = std::clamp(1.0f - t / 1.5f, 0.0f, 1.0f);
    world.query<const Curtain, Sprite>().each(
        [&](const Curtain&, Sprite& s) { s.color = Color::black().with_alpha(curtain); });

    // The texts stay hidden until 1.2 seconds and reach full strength at 2.2.
    const float fade_in = std::min(1.0f, std::max(0.0f, t - 1.2f));
    // Stays at 1 until 4.2 seconds, then falls to 0 at 5; at 4.6 it is about 0.5.
    const float fade_out = std::min(1.0f, std::max(0.0f, (kIntroSeconds - t) / 0.8f));
    // The two ramps do not overlap, so their product follows whichever is moving. Once the clock
    // is at the end it is 0, and a skipped card loses its texts at once.
    const float alpha = fade_in * fade_out;
    world.query<const IntroItem, Text2d>().each([&](const IntroItem&, Text2d& text) { text.color.a = alpha; });
    // The title climbs from about 90 to 120 while fading in, with a bob of 4 units either way on
    // top. This replaces the height it was spawned at.
    world.query<const Title, Transform>().each(
        [&](const Title&, Transform& tr) { tr.translation.y = 90.0f + 30.0f * fade_in + 4.0f * std::sin(2.0f * t); });

    if (t >= kIntroSeconds) request_app_state(world, AppState::Launcher);
}

// Does not change state itself: it moves the clock to the end and leaves the request for Launcher
// to animate_intro. The maximum keeps a clock already past the end from being set back.
void skip_intro(World& world)
{
    const auto* keys = world.get_resource<const ButtonInput<KeyCode>>();
    const auto* mouse = world.get_resource<const ButtonInput<MouseButton>>();
    const bool key = keys && !keys->get_just_pressed().empty();
    const bool click = mouse && mouse->just_pressed(MouseButton::Left);
    if (!key && !click) return;
    IntroClock& clock = world.init_resource<IntroClock>();
    clock.seconds = std::max(clock.seconds, kIntroSeconds);
}

void despawn_intro(World& world)
{
    despawn_all_with<IntroItem>(world);
}

// --- Launcher ----------------------------------------------------------------------------------

std::string shorten_middle(std::string_view text, float max_width, const TextWidth& width)
{
    if (width(text) <= max_width) return std::string(text);
    constexpr std::string_view kEllipsis = "\u2026";
    // Code point starts, so a cut never splits a character.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size();) {
        starts.push_back(i);
        next_code_point(text, i);
    }
    const size_t count = starts.size();
    // With two code points or fewer there is no middle to remove, so the text comes back whole
    // even if it is too wide.
    if (count <= 2) return std::string(text);
    // Splits the kept code points between both ends, the odd one going to the front: keeping 5 of
    // "abcdefgh" gives 3 and 2, so "abc…gh". An empty tail is handled apart because starts[count]
    // would lie past the end.
    auto with_kept = [&](size_t keep) {
        const size_t head = (keep + 1) / 2;
        const size_t tail = keep - head;
        const size_t tail_start = tail == 0 ? text.size() : starts[count - tail];
        return fmt::format("{}{}{}", text.substr(0, starts[head]), kEllipsis, text.substr(tail_start));
    };
    // The widest cut that fits; widths grow with the code points kept.
    size_t lo = 2, hi = count - 1;
    while (lo < hi) {
        // Rounds up so that lo = mid always makes progress; with lo 4 and hi 5, rounding down
        // would pick 4 forever. With 9 code points the first try keeps 2 + 7 / 2 = 5.
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (width(with_kept(mid)) <= max_width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // If no cut fitted, lo is still 2 and the shortest form is returned although it is wider than
    // max_width.
    return with_kept(lo);
}

// Depends on its arguments alone. Built-in data outranks any folder, and a missing folder outranks
// a problem. Play is enabled for built-in data and for a folder without a problem.
LauncherStatus launcher_status_text(bool embedded, const std::optional<fs::path>& folder,
                                    const std::optional<std::string>& problem, const StatusFit& fit)
{
    if (embedded) return {"Game data is built into this program. Press Play.", true};
    if (!folder)
        return {
            "Point me at your installed copy of the game: the folder that contains\nqj3.omt, Sceneart, Scenes and "
            "Sounds.",
            false};
    const std::string path = path_text(*folder);
    if (!problem) {
        constexpr std::string_view kLead = "Game folder: ";
        std::string shown = path;
        // The lead shares the line with the path, so its width is taken off first. On a very
        // narrow window the rest may even be negative, which shorten_middle answers with its
        // shortest form.
        if (fit.width) shown = shorten_middle(path, fit.max_width - fit.width(kLead), fit.width);
        return {fmt::format("{}{}", kLead, shown), true};
    }
    // Here the path has a line to itself and may use the full width. The problem below it is not
    // shortened, and its closing full stop is added here.
    const std::string shown = fit.width ? shorten_middle(path, fit.max_width, fit.width) : path;
    return {fmt::format("{}\n{}.", shown, *problem), false};
}

void spawn_launcher(World& world, Commands& commands)
{
    const bool embedded = world.has_resource<Vfs>();

    Node root_node;
    root_node.width = Val::percent(100);
    root_node.height = Val::percent(100);
    root_node.justify_content = JustifyContent::Center;
    root_node.align_items = AlignItems::Center;
    const Entity root = commands.spawn(root_node, LauncherUi{}).id();

    Node panel_node;
    panel_node.flex_direction = FlexDirection::Column;
    panel_node.align_items = AlignItems::Center;
    panel_node.padding = Edges{48, 48, 36, 36};
    panel_node.border = Edges::all(4);
    panel_node.row_gap = 18;
    const Entity panel = commands
                             .spawn(panel_node, BackgroundColor{Color::srgba(0.02f, 0.06f, 0.16f, 0.78f)},
                                    BorderColor{kButtonYellow}, BorderRadius{18})
                             .set_parent(root)
                             .id();

    UiText title;
    title.text = "ZANDOR REEF RESCUE";
    title.font_size = 56.0f;
    title.color = kTitleYellow;
    title.shadow = launcher_shadow();
    commands.spawn(Node{}, std::move(title)).set_parent(panel);

    Node status_node;
    status_node.max_width = Val::px(1000);
    UiText status;
    status.font_size = 20.0f;
    status.shadow = launcher_shadow();
    // Spawned without text; update_status_text finds it by StatusText and fills it in.
    commands.spawn(status_node, std::move(status), StatusText{}).set_parent(panel);

    Node row_node;
    row_node.column_gap = 16;
    row_node.margin = Edges::top_only(12);
    const Entity row = commands.spawn(row_node).set_parent(panel).id();

    if (!embedded) spawn_button(commands, row, "Choose game folder...", Action::ChooseFolder);
    spawn_button(commands, row, "Play", Action::Play);
    spawn_button(commands, row, "Quit", Action::Quit);
}

void update_button_looks(World& world)
{
    const LauncherStatus status = current_status(world);
    for (Entity e : world.query<const Action, const Interaction>().entities()) {
        // Repaints a button only when its interaction changed. A status that changes while the
        // pointer rests is picked up by update_status_text, which greys Play without waiting for
        // the mouse.
        if (!world.is_changed<Interaction>(e)) continue;
        const Interaction interaction = world.get<const Interaction>(e);
        Color colour = kButtonHot;
        // Tested before the interaction, so a disabled Play does not light up under the pointer.
        // For the other cases hovering and pressing share the hot colour.
        if (world.has<PlayButton>(e) && !status.play_enabled)
            colour = kButtonGrey;
        else if (interaction == Interaction::None)
            colour = kButtonYellow;
        if (BackgroundColor* bg = world.find<BackgroundColor>(e))
            bg->color = colour;
        else
            world.insert(e, BackgroundColor{colour});
    }
}

void handle_launcher_buttons(World& world, Commands& commands)
{
    // Presses are collected first because the actions change the world: choosing a folder removes
    // and inserts resources, which should not happen while the entities are being walked.
    std::vector<Action> pressed;
    // Requiring a change as well as Pressed makes a button act once when it goes down, not on each
    // frame it is held.
    for (Entity e : world.query<const Action, const Interaction>().entities())
        if (world.is_changed<Interaction>(e) && world.get<const Interaction>(e) == Interaction::Pressed)
            pressed.push_back(world.get<const Action>(e));
    for (const Action action : pressed) {
        switch (action) {
            case Action::ChooseFolder:
                choose_folder(world);
                break;
            case Action::Play:
                play(world, commands);
                break;
            case Action::Quit:
                world.write_message(AppExit{0});
                break;
        }
    }
}

void update_status_text(World& world)
{
    const LauncherStatus status = current_status(world);
    for (Entity e : world.query<const StatusText, const UiText>().entities()) {
        // Compares through read access and asks for write access only when the text differs, so a
        // steady status leaves the component untouched.
        if (world.get<const UiText>(e).text != status.text) world.get<UiText>(e).text = status.text;
    }
    // From here on Play cannot start, and its grey is applied on each run, whatever its
    // interaction.
    if (status.play_enabled) return;
    for (Entity e : world.query<const PlayButton>().entities()) {
        if (BackgroundColor* bg = world.find<BackgroundColor>(e))
            bg->color = kButtonGrey;
        else
            world.insert(e, BackgroundColor{kButtonGrey});
    }
}

void despawn_launcher(World& world)
{
    despawn_all_with<LauncherUi>(world);
    despawn_all_with<LauncherScene>(world);
    despawn_all_with<IntroItem>(world);
}

// --- Plugin ------------------------------------------------------------------------------------

void LauncherPlugin::build(App& app) const
{
    auto& images = app.world().resource<Assets<Image>>();
    // The positions matter: spawn_launcher_scene takes 0 as the backdrop, 1 as the critter and 2
    // to 4 as the bubbles.
    LauncherArt art;
    art.images[0] = images.add(make_backdrop_image());
    art.images[1] = images.add(make_critter_image());
    art.images[2] = images.add(make_bubble_image(2));
    art.images[3] = images.add(make_bubble_image(3));
    art.images[4] = images.add(make_bubble_image(5));
    app.insert_resource(std::move(art));

    // The ordering refers to the other system by name, so both registrations use kSpawnIntro; a
    // differing string would no longer match it.
    app.add_systems(OnEnter(AppState::Intro), system("spawn_launcher_scene", spawn_launcher_scene).before(kSpawnIntro));
    app.add_systems(OnEnter(AppState::Launcher), system("ensure_launcher_scene", ensure_launcher_scene));
    app.add_systems(OnEnter(AppState::Intro), system(kSpawnIntro, spawn_intro));
    // The run condition sits on the group, so the clock stops advancing and input stops skipping
    // as soon as Intro is left.
    app.add_systems(Update, system("animate_intro", animate_intro)
                                .also(system("skip_intro", skip_intro))
                                .run_if(in_state(AppState::Intro)));
    app.add_systems(OnExit(AppState::Intro), system("despawn_intro", despawn_intro));
    app.add_systems(OnEnter(AppState::Loading), system("despawn_launcher", despawn_launcher));
    app.add_systems(OnEnter(AppState::Launcher), system("spawn_launcher", spawn_launcher));
    app.add_systems(Update, system("update_button_looks", update_button_looks)
                                .also(system("handle_launcher_buttons", handle_launcher_buttons))
                                .also(system("update_status_text", update_status_text))
                                .run_if(in_state(AppState::Launcher)));
    // Kept apart from the groups above because the backdrop has to go on moving across the change
    // from Intro to Launcher.
    app.add_systems(Update, system("animate_bubbles", animate_bubbles)
                                .also(system("animate_critter", animate_critter))
                                .run_if(launcher_active));
}

}  // namespace vask
