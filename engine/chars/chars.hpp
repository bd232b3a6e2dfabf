// The scene's 3D characters: spawned from the scene's CHAR records with their
// outfit, held item and shadow, drawn over the scene picture by one
// perspective camera, animated from their animation files and placed every
// frame from their Placement.
//
// A character's position (x, y, z) is in the game's 3D space, where z grows
// away from the viewer; the world position is (x, y, -z). Angles are in steps
// of 1/16384 of a turn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/chars/models.hpp"
#include "platform/color.hpp"
#include "platform/entity.hpp"
#include "platform/render.hpp"
#include "platform/transform.hpp"

namespace vask {

class App;
class World;
struct Actor;
struct TalkFade;

// Where and how a character or boxed model stands.
struct Placement {
    float a = 0;  // tilt about the x axis, 1/16384 turn
    float b = 0;  // roll about the z axis (applied negated), 1/16384 turn
    float x = 0;
    float y = 0;
    float z = 0;  // the world uses -z
    float c = 0;  // heading about the vertical axis, 1/16384 turn
    float scale = 1;
};

// A character whose pose the logic runner drives from its actor.
struct ActorAnimated {};

struct CharacterAnim {
    std::string name;
    std::shared_ptr<const ModelFile> file;  // its first animation plays
    float time = 0;                         // seconds into the current cycle
    int32_t repeats = -1;                   // cycles left including this one; unused while looping
    bool looping = true;
};

// The material sets and mesh groups of one model (the base model or the outfit).
struct ModelLook {
    std::vector<MaterialSet> material_sets;
    std::vector<MeshGroup> mesh_groups;
};

struct Character {
    std::string name{};  // also the folder under Models/People/
    std::vector<Entity> joints{};
    std::vector<std::string> joint_names{};
    std::vector<Transform> rest_pose{};
    std::vector<Entity> outfit_meshes{};
    ModelLook base_look{};
    ModelLook outfit_look{};
    std::optional<CharacterAnim> current{};
    std::optional<std::string> outfit{};     // as last given to apply_outfit, untrimmed
    std::optional<std::string> held_item{};  // as last given to attach_held_item
    uint8_t eyes_closed = 0;
    uint8_t base_alternate = 0;
    uint8_t outfit_alternate = 0;
    uint8_t outfit_shown = 1;
    std::shared_ptr<const ModelFile> idle_animation{};  // "idle1", or null
    RenderLayers render_layers = RenderLayers::layer(0);
    std::optional<Entity> held_entity{};
    std::optional<Entity> shadow_entity{};
    uint16_t variant = 0;

    JointList joint_list() const { return {joints, joint_names, rest_pose}; }
};

// Counted animations that ended: (character name, animation name), in order.
struct AnimEndQueue {
    std::vector<std::pair<std::string, std::string>> ended;
};

// The world's ambient light (the models are unlit; kept for what lights them).
struct AmbientLight {
    Color color = Color::white();
    float brightness = 1500.0f;
};

// An animation layer of an actor's pose: name, time, repeats (0 loops), weight.
struct AnimLayer {
    std::string name;
    float time = 0;
    int32_t repeats = 0;
    float weight = 0;
    bool present = true;
};

// (mesh entity, material): a material change; one without material is skipped.
using MaterialSwaps = std::vector<std::pair<Entity, std::optional<Handle<StandardMaterial>>>>;

// --- Angles and placement ----------------------------------------------------------------------

// v steps of 1/16384 turn in radians, in the game's f32 arithmetic.
float angle_radians(float v);
// Qy(c) x Qx(a) x Qz(-b) x Qy(-90 deg) x Qx(-90 deg): the model's z axis up, x toward the viewer.
glm::quat placement_rotation(float a, float b, float c);
// The same without tilt and roll: held items follow the heading only.
glm::quat heading_rotation(float c);

// --- Characters ----------------------------------------------------------------------------------

// A Character of a freshly built model, playing "idle1" (looping) when the
// character has that animation file.
Character load_character_anims(ModelStores& stores, std::string_view name, ModelAssets assets, RenderLayers layers,
                               uint16_t variant);

// Starts an animation: n = 1 plays once, n = 3 three times, 0 or less loops.
void set_character_anim(Character& character, std::shared_ptr<const ModelFile> file, int32_t n, std::string_view name);

// Moves the current animation on by dt seconds. A counted animation that ends
// goes back to "idle1" (or to none) and reports to `ended`; false then, and
// when there is nothing to pose.
bool advance_character_anim(Character& character, float dt, AnimEndQueue& ended);

// The joints' local transforms at the animation's time: sampled tracks, rest
// pose for bones without one. `out` gets one transform per joint name.
void sample_character_pose(const Character& character, std::vector<Transform>& out);

// Replaces the outfit: "" or blanks remove it; a name with a slash is a path
// (".GR2" appended), otherwise the character's own "{name}_Model.GR2".
void apply_outfit(ModelStores& stores, Commands& commands, Entity entity, Character& character,
                  std::optional<std::string_view> outfit);

// Replaces the held item with "Models/Items/{item}_model.GR2"; none removes it.
void attach_held_item(ModelStores& stores, Commands& commands, Character& character,
                      std::optional<std::string_view> item);

// The engine host's outfit change: blanks remove the outfit; entities without Character are left alone.
void outfit_command(World& world, Entity entity, std::string_view outfit);

// Flips each mesh group's set between normal and alternate (where it has one)
// and reports every part's resulting material.
MaterialSwaps toggle_material_set(ModelLook& look);
// Eyes-closed or normal materials of the skinned groups.
MaterialSwaps blink_material_swaps(const ModelLook& look, bool closed);
// Writes the materials that differ from the current ones.
void apply_material_swaps(World& world, const MaterialSwaps& swaps);

// One "talk" layer per talk entry, the active one first.
std::vector<AnimLayer> talk_layers(const TalkFade* first, std::span<const TalkFade> rest);

// "{tag}:{name} ({x},{y},{z}) h{heading} {anim}[ hidden][ walking]" per actor.
std::vector<std::string> actor_trace_line(std::span<const Actor> actors);

// The cross-faded pose of weighted layers: (track group, time, weight) per
// layer. Per joint, the samples of the layers with a track of that name are
// mixed by weight (rotations sign-aligned to the first); a joint without any,
// or whose weights sum to 0 or less, keeps its rest transform.
struct PoseLayer {
    const TrackGroupDef* tracks = nullptr;
    float time = 0;
    float weight = 0;
};
void blend_pose_layers(std::span<const std::string> joint_names, std::span<const Transform> rest,
                       std::span<const PoseLayer> layers, std::vector<Transform>& out);

// --- Systems ---------------------------------------------------------------------------------------

// OnEnter(Playing): every CHAR record of the scene becomes a character, and the scene gets its 3D camera.
void spawn_characters(World& world, Commands& commands);
// Every frame: plays the current animation of characters not driven by an actor.
void animate_characters(World& world);
// Every frame: Placement -> transforms of the character, its shadow and its held item.
void apply_placements(World& world);

// The character module's resources and systems.
struct CharsPlugin {
    void build(App& app) const;
};

}  // namespace vask
