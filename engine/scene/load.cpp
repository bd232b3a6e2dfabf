// Scene loading: the scene file and its art archive become entities.
#include "engine/scene/load.hpp"

#include <algorithm>
#include <cmath>

#include "base/arith.hpp"
#include "base/text.hpp"
#include "engine/core/components.hpp"
#include "engine/files/assets.hpp"
#include "engine/files/font.hpp"
#include "engine/files/vfs.hpp"
#include "engine/scene/activate.hpp"
#include "engine/state/condition.hpp"
#include "engine/state/game_state.hpp"
#include "omt/omt.hpp"
#include "platform/app.hpp"
#include "platform/log.hpp"
#include "platform/render.hpp"

namespace vask {

namespace {

// Messages of the scene loader go under this name; play_scene_sound logs under the same one.
constexpr std::string_view kSceneLoadLog = "vask::scene";

// Turns two opposite corners, given in either order, into left, top, right, bottom: {300, 50, 100,
// 200} becomes {100, 50, 300, 200}.
Rect4 normalised(Rect4 raw)
{
    return {std::min(raw[0], raw[2]), std::min(raw[1], raw[3]), std::max(raw[0], raw[2]), std::max(raw[1], raw[3])};
}

// Depth of a 2DOB or ANIM: the layer wins over z.
float header_depth(const ObjectHeader& h)
{
    // Layer 0 means no layer, so z counts only then. Layer 2 gives -19998 and layer -1 gives 9999,
    // whatever z says.
    return h.layer != 0 ? static_cast<float>(h.layer) * -9999.0f : h.z;
}

// The hotspot of a 2DOB or ANIM: its action over its own rectangle, if it has one.
Hotspot header_hotspot(const ObjectHeader& h)
{
    Hotspot spot;
    spot.action = h.action;
    // Without a rectangle raw_rect keeps its default and rect is derived from that, so the result
    // still carries the action. Callers decide whether such a hotspot is attached at all.
    if (h.has_rect)
        spot.raw_rect = {static_cast<float>(h.rect_x_a), static_cast<float>(h.rect_y_a), static_cast<float>(h.rect_x_b),
                         static_cast<float>(h.rect_y_b)};
    spot.rect = normalised(spot.raw_rect);
    return spot;
}

// Conditions at load time see no scene logic: the condition question is undecided.
bool load_condition(const GameState& state, std::string_view text)
{
    // An object without a condition is shown, and the evaluator is not asked.
    if (text.empty()) return true;
    return eval_condition(
        state, [](int32_t, int32_t) -> uint8_t { return 2; }, [] { return std::optional<int16_t>(); }, text);
}

// Holds references only, so it must not outlive load_scene, which owns the archive handle and the
// state copy behind them.
struct LoadContext {
    World& world;
    Assets<Image>& images;
    const OmtArchive& archive;
    const GameState& state;
};

// Spawns the background picture if there is one, then derives the initial view offset from its
// size. Without a picture the size stays 640 by 480, which makes each alignment below come out as
// offset 0, 0.
void spawn_background(LoadContext& ctx, CurrentScene& scene, const SceneFile& file)
{
    float w = 640.0f, h = 480.0f;
    if (auto bg = add_canvas_image(ctx.archive, ctx.images, "background")) {
        w = bg->width;
        h = bg->height;
        // Each sprite of the load adds a tie from the world's one sprite counter to its base
        // depth, so the order of the spawn calls matters for sprites of equal depth.
        ctx.world.spawn(SceneEntity{}, Sprite{.image = bg->image},
                        picture_transform(0, 0, w, h, -800.0f + next_sprite_tie(sprite_counter(ctx.world))));
    }
    float vx = 0.0f, vy = 0.0f;
    // For a 1000 by 600 background, mode 1 with a variant gives 0, 120 (bottom edge), mode 1
    // without one gives 360, 60 (right edge, centred vertically), and mode 2 gives 180, 60
    // (centred both ways). Other modes leave the view at the top left.
    if (file.view_align_enabled != 0) {
        if (file.view_align_mode == 1 && file.view_align_variant != 0) {
            vy = h - 480.0f;
        } else if (file.view_align_mode == 1) {
            vx = w - 640.0f;
            vy = (h - 480.0f) * 0.5f;
        } else if (file.view_align_mode == 2) {
            vx = (w - 640.0f) * 0.5f;
            vy = (h - 480.0f) * 0.5f;
        }
    }
    scene.view_x = vx;
    scene.view_y = vy;
    scene.background_w = w;
    scene.background_h = h;
}

// Makes one entity from a 2DOB record. If its picture cannot be had, nothing is spawned, so the
// record's hotspot and condition are dropped with it.
void spawn_sprite_record(LoadContext& ctx, const SceneRecord& record, size_t index)
{
    const SpriteRecord r = read_2dob_record(record);
    const ObjectHeader& h = r.header;
    auto image = add_canvas_image(ctx.archive, ctx.images, h.name);
    if (!image) return;
    const float depth = header_depth(h);
    // The object's bounds come from its position and picture size. The header's own rectangle is
    // used only for the hotspot.
    SceneObject object{h.name, h.action, "2DOB", {h.x, h.y, h.x + image->width, h.y + image->height}, depth};
    // Evaluated once here for the first visibility. The text is also stored as ObjCondition below,
    // so the entity keeps what it depends on; an entity without that component has no condition.
    const bool shown = load_condition(ctx.state, h.condition);
    const Entity e =
        ctx.world.spawn(SceneEntity{}, RecordIndex{index}, std::move(object), Sprite{.image = image->image},
                        picture_transform(h.x, h.y, image->width, image->height,
                                          depth_z(depth) + next_sprite_tie(sprite_counter(ctx.world))),
                        shown ? Visibility::Inherited : Visibility::Hidden);
    if (!h.condition.empty()) ctx.world.insert(e, ObjCondition{h.condition});
    // An action alone does not make a 2DOB clickable: it needs a rectangle, a hover object or a
    // hover voice. ANIM records differ, where an action is enough.
    if (h.has_rect || !r.hover_object.empty() || !r.hover_voice.empty()) {
        Hotspot spot = header_hotspot(h);
        spot.arg = r.arg;
        spot.alt = r.alt;
        spot.hover_text = r.hover_text;
        spot.hover_object = r.hover_object;
        spot.hover_voice = r.hover_voice;
        spot.click_sound = r.click_sound;
        ctx.world.insert(e, std::move(spot));
    }
}

// Makes one animated entity from an ANIM record, with its frames taken from the archive by
// load_frame_sequence. With no frame found there is no entity, and so no sound or hotspot either.
void spawn_anim_record(LoadContext& ctx, const SceneRecord& record, size_t index)
{
    const AnimRecord r = read_anim_record(record);
    const ObjectHeader& h = r.header;
    const bool shown = load_condition(ctx.state, h.condition);
    // The clamp must come before the cast: a count of -1 would otherwise turn into 65535 and start
    // a long search for frames.
    const uint16_t count = static_cast<uint16_t>(std::max<int16_t>(r.frame_count, 0));
    auto seq = load_frame_sequence(ctx.archive, ctx.images, h.name, count);
    if (!seq) return;
    FrameAnim anim;
    // The rate is held at 1 or more, so zero and negative rates from the file never reach the
    // frame timing.
    anim.fps = std::max(static_cast<float>(r.fps), 1.0f);
    anim.pause = static_cast<float>(r.pause);
    anim.step_limit = std::max<int32_t>(r.step_limit, 0);
    anim.looping = r.looping;
    // A record that neither loops nor has a pause starts stopped on its first frame.
    anim.playing = r.pause > 0 || r.looping;
    anim.hold = r.hold;
    // Ping-pong is taken over only together with looping; a one-shot animation ignores the flag.
    anim.ping_pong = r.looping && r.ping_pong;
    // Copied before the frames are moved into the animation, because the sprite needs it
    // afterwards. front() is valid since load_frame_sequence never returns an empty sequence.
    Handle<Image> first = seq->frames.front();
    anim.frames = std::move(seq->frames);
    const float depth = header_depth(h);
    SceneObject object{h.name, h.action, "ANIM", {h.x, h.y, h.x + seq->width, h.y + seq->height}, depth};
    const Entity e = ctx.world.spawn(SceneEntity{}, RecordIndex{index}, std::move(object), Sprite{.image = first},
                                     picture_transform(h.x, h.y, seq->width, seq->height,
                                                       depth_z(depth) + next_sprite_tie(sprite_counter(ctx.world))),
                                     shown ? Visibility::Inherited : Visibility::Hidden, std::move(anim));
    if (!h.condition.empty()) ctx.world.insert(e, ObjCondition{h.condition});
    if (!r.sound.empty()) {
        AnimSound sound;
        sound.sound = r.sound;
        // play_anim_sounds compares this with FrameAnim::current unchanged, so it is a position in
        // the loaded frame list. A negative value becomes 0.
        sound.trigger_frame = static_cast<size_t>(std::max<int16_t>(r.sound_frame, 0));
        ctx.world.insert(e, std::move(sound));
    }
    if (h.has_rect || !h.action.empty()) ctx.world.insert(e, header_hotspot(h));
}

// Makes one FORM entity, named after its picture. It has no action or condition here, starts
// visible, and gets empty ObjFields.
void spawn_form_record(LoadContext& ctx, const SceneRecord& record, size_t index)
{
    const FormRecord r = read_form_record(record);
    auto image = add_canvas_image(ctx.archive, ctx.images, r.image);
    if (!image) return;
    SceneObject object{r.image, {}, "FORM", {r.x, r.y, r.x + image->width, r.y + image->height}, r.z};
    const Entity e = ctx.world.spawn(SceneEntity{}, RecordIndex{index}, std::move(object), ObjFields{},
                                     Sprite{.image = image->image},
                                     picture_transform(r.x, r.y, image->width, image->height,
                                                       depth_z(r.z) + next_sprite_tie(sprite_counter(ctx.world))),
                                     Visibility::Inherited);
    // Only moving forms carry FormMotion, so its presence alone tells a moving form from a still
    // one.
    if (r.moves)
        ctx.world.insert(e,
                         FormMotion{static_cast<float>(r.motion_min), static_cast<float>(r.motion_max), r.speed, 1.0f});
}

// Makes an entity without a picture for ROPE, CREV and LADD records. The two end points are stored
// as a sorted box, so their order in the file is lost: 50, 300 to 20, 100 becomes {20, 100, 50,
// 300}.
void spawn_edge_record(LoadContext& ctx, const SceneRecord& record, size_t index, std::string_view kind)
{
    const EdgeRecord r = read_edge_record(record);
    const float xa = r.x_a, xb = r.x_b, ya = r.y_a, yb = r.y_b;
    ObjFields fields;
    // Only ladders carry these two values; for ropes and crevices the fields stay empty.
    if (kind == "LADD") {
        fields.values[746] = r.ladder_value_1;
        fields.values[748] = r.ladder_value_2;
    }
    ctx.world.spawn(
        SceneEntity{}, RecordIndex{index},
        SceneObject{{}, {}, kind, {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)}, 0.0f},
        std::move(fields), Transform{}, Visibility::Inherited);
}

// Makes the clickable entity of a SPOT record and, if the record has a label, a second entity that
// shows the label's text. The font must have been read before this runs.
void spawn_spot_record(LoadContext& ctx, const SceneRecord& record, size_t index, const GameFont& font)
{
    const SpotRecord r = read_spot_record(record);
    const Rect4 raw{static_cast<float>(r.x_a), static_cast<float>(r.y_a), static_cast<float>(r.x_b),
                    static_cast<float>(r.y_b)};
    Hotspot spot;
    spot.action = r.action;
    spot.arg = r.arg;
    spot.alt = r.alt;
    spot.hover_text = r.hover_text;
    spot.lock = r.lock;
    spot.hover_object = r.hover_object;
    spot.hover_voice = r.hover_voice;
    spot.click_sound = r.click_sound;
    // Both forms are kept: raw_rect with the corners as the file orders them, rect sorted.
    spot.raw_rect = raw;
    spot.rect = normalised(raw);
    spot.hover_mode = static_cast<int16_t>(r.hover_mode);
    spot.score_area = r.score_area;
    spot.score_game = r.score_game;
    spot.unread_value = r.value_354;
    spot.is_spot = true;
    // Spawned before the label is looked at, so a spot whose label is blank or cannot be drawn
    // still works. The object's name is the trimmed action, while the action itself keeps its
    // spaces.
    ctx.world.spawn(SceneEntity{}, RecordIndex{index},
                    SceneObject{std::string(trim_ascii_space(r.action)), r.action, "SPOT", spot.rect, -9000.0f},
                    std::move(spot), Transform{}, Visibility::Inherited);

    if (trim_ascii_space(r.label).empty()) return;
    auto picture = render_text_image(font, r.label, r.hover_mode == 2 ? 1 : 0);
    if (!picture) return;
    const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
    // Centres the text in the rectangle and rounds to whole pixels. With x from 100 to 200 and a
    // text 41 wide, 100 + (100 - 41) * 0.5 = 129.5 becomes 130. Swapped corners give the same
    // centre, so the raw values will do.
    const float left = std::round(static_cast<float>(r.x_a) + (static_cast<float>(r.x_b - r.x_a) - w) * 0.5f);
    const float top = std::round(static_cast<float>(r.y_a) + (static_cast<float>(r.y_b - r.y_a) - h) * 0.5f);
    Handle<Image> image = ctx.images.add(
        Image::from_pixels(picture->width, picture->height, std::move(picture->pixels), ImageSampler::nearest()));
    // The label has SceneEntity, so it goes when the scene is torn down, but no SceneObject or
    // RecordIndex, so find_object_entity cannot return it.
    ctx.world.spawn(SceneEntity{}, Sprite{.image = image},
                    picture_transform(left, top, w, h, 760.076f + next_sprite_tie(sprite_counter(ctx.world))));
}

}  // namespace

std::optional<FrameSequence> load_frame_sequence(const OmtArchive& archive, Assets<Image>& images,
                                                 std::string_view base, uint16_t count)
{
    FrameSequence seq;
    // The counter is wider than count on purpose: a 16-bit one would wrap at 65535 and never end
    // the loop.
    for (uint32_t n = 1; n <= count; ++n) {
        auto frame = add_canvas_image(archive, images, fmt::format("{}{:02}", base, n));
        // A gap closes up: if frame 02 is missing, frame 03 takes position 1 in the list, and
        // later positions shift with it.
        if (!frame) continue;
        if (seq.frames.empty()) {
            seq.width = frame->width;
            seq.height = frame->height;
        }
        seq.frames.push_back(std::move(frame->image));
    }
    // Also reached for a count of 0. Callers may therefore rely on at least one frame.
    if (seq.frames.empty()) return std::nullopt;
    return seq;
}

// Reads the scene file and its archive, spawns entities kind by kind, then stores the file and
// queues the activation. A missing scene file, parse error or missing archive returns early,
// before anything is spawned or activated.
void load_scene(World& world)
{
    // A copy, so every condition of this load is judged against the same state. The default state
    // stands in when the resource does not exist.
    const GameState state =
        world.get_resource<const GameState>() ? world.resource<const GameState>() : game_state_default();
    const std::string name = world.resource<const CurrentScene>().name;
    const auto* vfs = world.get_resource<const Vfs>();
    if (!vfs) {
        log_error(kSceneLoadLog, "scene {}: {}", name, "no game data");
        return;
    }
    auto bytes = vfs_read(*vfs, fmt::format("Scenes/{}.scn3", name));
    if (!bytes) {
        log_error(kSceneLoadLog, "scene {}: {}", name, bytes.error().message);
        return;
    }
    auto parsed = parse_scene_file(*bytes);
    if (!parsed) {
        log_error(kSceneLoadLog, "scene {}: {}", name, parsed.error().to_string());
        return;
    }
    SceneFile file = std::move(*parsed);
    log_info(kSceneLoadLog, "scene {}: {} records, music {}/{}, start {}", name, file.records.size(), file.music_bank,
             file.music_track, file.start_step);
    auto& cache = world.resource<OmtCache>();
    const auto archive = load_omt_cached(cache, *vfs, fmt::format("Sceneart/{}.omt", name));
    if (!archive) return;

    LoadContext ctx{world, world.resource<Assets<Image>>(), *archive, state};
    CurrentScene& scene = world.resource<CurrentScene>();
    spawn_background(ctx, scene, file);

    // The k-th record of a kind keeps its own index: 2DOB, ANIM and SPOT are spawned kind by kind.
    const auto& records = file.records;
    // All 2DOB sprites take their ties before the ANIM sprites, and those before the FORM sprites.
    // Merging these loops would change the ties, though not the record indices.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].has_tag("2DOB")) spawn_sprite_record(ctx, records[i], i);
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].has_tag("ANIM")) spawn_anim_record(ctx, records[i], i);
    for (size_t i = 0; i < records.size(); ++i) {
        const SceneRecord& r = records[i];
        if (r.has_tag("FORM"))
            spawn_form_record(ctx, r, i);
        else if (r.has_tag("ROPE"))
            spawn_edge_record(ctx, r, i, "ROPE");
        else if (r.has_tag("CREV"))
            spawn_edge_record(ctx, r, i, "CREV");
        else if (r.has_tag("LADD"))
            spawn_edge_record(ctx, r, i, "LADD");
    }

    GameFont& font = world.resource<GameFont>();
    // The result only decides the log line; spots are spawned even if the font could not be read.
    if (read_game_font(font, cache, *vfs)) log_info(kSceneLoadLog, "fonts: {} glyph sets", font.sets.size());
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].has_tag("SPOT")) spawn_spot_record(ctx, records[i], i, font);

    // Must stay after the last loop: records refers into file, which is emptied by this move.
    world.resource<CurrentScene>().scene_file = std::move(file);
    // Queued rather than called, so it runs once the commands are applied, when the entities and
    // scene_file are in place.
    world.commands().queue([](World& w) { activate_scene(w); });
}

// Looks through all matches and keeps the lowest record index, because spawn order is not file
// order: an ANIM at record 2 wins over a 2DOB of the same name at record 5, though the 2DOB was
// spawned first.
std::optional<Entity> find_object_entity(World& world, std::string_view name)
{
    std::optional<Entity> best;
    size_t best_index = 0;
    world.query<const SceneObject, const RecordIndex>().each(
        [&](Entity e, const SceneObject& object, const RecordIndex& index) {
            // Spots are left out because their name is only their trimmed action.
            if (object.kind == "SPOT" || !iequals(object.name, name)) return;
            if (!best || index.index < best_index) {
                best = e;
                best_index = index.index;
            }
        });
    return best;
}

}  // namespace vask
