// The trail game of the kf area: the glimp slides across a board of 26 x 18
// cells laying a trail behind it; the player only turns it. Each dish eaten
// scores the trail's length limit and lets the trail grow; the board's edge,
// an obstacle or the trail itself costs one of five lives. Every 25 dishes
// per level complete a level; levels 2 to 5 lay out obstacles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "logic/engine_host.hpp"
#include "logic/scene_logic.hpp"

namespace vask {

inline constexpr int32_t kTrailColumns = 26;
inline constexpr int32_t kTrailRows = 18;
inline constexpr size_t kTrailCells = 468;
inline constexpr size_t kTrailSegments = 60;

// A sprite kept for reuse: hidden and free, or shown in some cell.
struct PooledSprite {
    std::string_view art;  // one of the fixed piece names
    ObjectId object = 0;
    bool free = false;
};

// The board cell (col + 26 row) under a logic point; none off the board.
// Neighbouring cells share their border pixel; the lower index wins.
std::optional<int16_t> trail_cell_at(int32_t px, int32_t py);

struct TrailState {
    std::array<std::optional<size_t>, kTrailCells> cells{};  // by cell number: the trail piece shown there
    std::vector<PooledSprite> trail_pool;
    std::vector<PooledSprite> obstacle_pool;
    std::optional<ObjectId> dish, glimp;
    std::array<int16_t, kTrailCells> blocked{};           // by cell number: 1 under an obstacle
    std::array<int16_t, kTrailSegments> segments{};       // trail cells, oldest first
    std::array<int16_t, kTrailSegments> segment_kinds{};  // their piece kinds
    float speed = 0.075f;                                 // pixels per ms
    float turn_x = 0, turn_y = 0;                         // the centre point where a pending turn applies
    float x = 0, y = 0;                                   // top-left corner of the glimp's box
    float glimp_z = 0;
    int16_t direction = 0;           // 0 right, 1 down, 2 left, 3 up
    int16_t pending_direction = -1;  // -1 no turn requested
    int16_t corner_kind = 0;
    int16_t max_length = 10;
    int16_t segment_count = 0;
    int16_t dish_cell = 0;
    int16_t built_level = 1;
    int16_t dishes_eaten = 0;
    int16_t glimp_width = 82, glimp_height = 40;
    bool slime_playing = false;
};

class TrailGame final : public BasicSceneLogic {
public:
    TrailGame();

    const TrailState& state() const { return s_; }
    TrailState& state_mut() { return s_; }

    void enter(EngineHost& host) override;
    void update(EngineHost& host, float dt_ms) override;
    void button_down(EngineHost& host, const InputEvent& event) override;
    void key_down(EngineHost& host, const InputEvent& event) override;
    void leave(EngineHost& host) override;
    void good_reaction(EngineHost& host) override;
    void bad_reaction(EngineHost& host) override;

    // The glimp's centre in whole pixels.
    int32_t centre_x() const;
    int32_t centre_y() const;

private:
    std::pair<bool, size_t> place_pooled_sprite(EngineHost& host, std::vector<PooledSprite>& pool, std::string_view art,
                                                float x, float y);
    void free_cell(EngineHost& host, size_t cell);
    void set_trail_piece(EngineHost& host, int16_t cell, int16_t kind);
    void place_dish(EngineHost& host);
    void reset_trail(EngineHost& host);
    void free_obstacles(EngineHost& host);
    void lay_out_obstacles(EngineHost& host);
    void start_turn(EngineHost& host, int16_t direction);
    bool reached_turn_point(float step);
    bool hits_own_trail() const;
    void grow_trail(EngineHost& host);
    void play_glimp_comment(EngineHost& host);

    TrailState s_;
};

std::unique_ptr<SceneLogic> new_kfbg01_scene(std::string_view name, int16_t area, int16_t game);

}  // namespace vask
