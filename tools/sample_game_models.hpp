// The sample game's 3D models: one standing figure that every character and
// player shares (each with its own shirt colour), the collectible items, and
// the flat shadow under boxed figures.
//
// Sizes are in model units: the figure stands 2 units tall on its origin and
// looks along -y, so the game's heading 4096 turns it to face the viewer; an
// item is 2 units across, centred on its origin.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/omt_writer.hpp"

namespace vask {

inline constexpr float kFigureHeight = 2.0f;

// "<name>_model.GR2" of the figure: a body, arms, a head with a nose and shoes,
// the head on bone "arm" so that animations move it.
std::vector<uint8_t> figure_model_file();
// The figure sitting in a rowing boat, the hull up to its waist: twice
// `half_width` units across the figure, twice `half_length` from its front to
// its back.
std::vector<uint8_t> boat_figure_model_file(double half_width = 1.2, double half_length = 0.55);
// A fish seen from its side at the game's heading 4096: head toward -x, an
// eye on either side, a tail fin on bone "arm" so that its idle wags it.
std::vector<uint8_t> fish_model_file();
// A robot of the figure's size: a metal body and head, dark arms and eyes, an aerial.
std::vector<uint8_t> robot_model_file();
// "glimp_model.GR2": the glimp, a long low creature (2 units long, kGlimpHeight
// high, looking along -y) on the figure's bones and texture; its eyes sit at
// half its height, so it looks the same seen upside down.
inline constexpr float kGlimpHeight = 0.7f;
std::vector<uint8_t> glimp_model_file();
// The glimp's outfit "Models/People/glimp/standing_model.GR2": four legs
// kGlimpLegs long under its belly and a raised tail, worn where it stands among
// people seen from the front; without them it is a block lying on the floor.
// The trail game's glimp goes without.
inline constexpr float kGlimpLegs = 0.35f;
inline constexpr std::string_view kGlimpStanding = "standing";
std::vector<uint8_t> glimp_standing_model_file();
// "bowlingwob_model.GR2": the bowling ball, a round ball one unit across
// resting on its origin, with three finger holes.
std::vector<uint8_t> bowling_ball_model_file();
// The model of a character that is not a person (the glimp, QJ in his boat,
// the kelp robot, the bowling ball, the rowboat, the fish); none for people,
// who share the figure.
std::optional<std::vector<uint8_t>> own_model_file(std::string_view character);
// "<name>_idle1.GR2": the head sways from side to side over two seconds.
std::vector<uint8_t> figure_idle_file();
// The figure's texture archive ("Body", and "blink" with the eyes shut) in the given shirt colour.
std::vector<uint8_t> figure_texture_archive(uint32_t shirt);
// A shirt colour of its own for each character name, so figures tell apart.
uint32_t figure_shirt(std::string_view character);

enum class ItemShape { Coin, Key, Nut, Gem, Crate };
// An item model and its texture archive; the item folder under "Models/Items/" picks the shape.
ItemShape item_shape_for_folder(std::string_view folder);
std::vector<uint8_t> item_model_file(ItemShape shape, bool compressed = false);
std::vector<uint8_t> item_texture_archive(ItemShape shape);

// "Models/People/shadow/shadow_model.omt": a soft dark oval in the middle of
// the engine's 107 x 100 unit shadow plane, sized for a figure seen in a box.
std::vector<uint8_t> shadow_archive();

}  // namespace vask
