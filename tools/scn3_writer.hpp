// Writers of scene files and their records, for tests, benchmarks and the
// sample game. Each record writer returns the record's bytes (stored tag
// reversed, version, body); write_scene joins them into a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/scn3.hpp"

namespace vask {

using RecordBytes = std::vector<uint8_t>;

// Fills a zeroed record of a given length; also edits existing record bytes
// (fields a typed writer has no parameter for, such as the actor records').
// Setters write past the end only by growing the record.
class RecordBuilder {
public:
    // tag in natural order; no version for STPT and GRID.
    RecordBuilder(std::string_view tag, std::optional<uint16_t> version, size_t length);
    explicit RecordBuilder(RecordBytes existing) : bytes_(std::move(existing)) {}

    RecordBuilder& u16(size_t at, uint16_t v);
    RecordBuilder& i16(size_t at, int16_t v);
    RecordBuilder& u32(size_t at, uint32_t v);
    RecordBuilder& i32(size_t at, int32_t v);
    RecordBuilder& f32(size_t at, float v);
    // A 32-byte name field: UTF-8 text as Latin-1, cut to 32 bytes, zero-padded.
    RecordBuilder& name(size_t at, std::string_view text);
    RecordBuilder& raw(size_t at, const std::vector<uint8_t>& bytes);

    const RecordBytes& bytes() const { return bytes_; }
    RecordBytes take() { return std::move(bytes_); }

private:
    void fit(size_t end);
    RecordBytes bytes_;
};

// Record length of the fixed-size kinds (LITE, 2DOB, ANIM, CHAR, SPOT, CREV,
// ROPE, LADD, FORM, the players, robots and collectibles); nothing otherwise.
std::optional<size_t> scene_record_size(std::string_view tag, uint16_t version);

struct CameraSpec {
    uint16_t version = 24;  // 23 or 24
    float camera_x = 0, camera_y = 0, camera_z = 0;
    uint16_t pitch = 0, value_20 = 0, value_22 = 0;
    float focal = 0;
    uint16_t ambient_red = 0, ambient_green = 0, ambient_blue = 0;
    std::string music_bank{}, name_66{}, name_98{}, music_track{};
    uint16_t view_align_enabled = 0, view_align_variant = 0;
    int32_t value_202 = 0;
    uint16_t view_align_mode = 0;
    std::string start_step{}, start_condition{};
    // Version 24 only: with a mask the flag is 1 and width x height bytes follow.
    std::optional<std::vector<uint8_t>> mask{};
    uint16_t mask_width = 0, mask_height = 0;
};

RecordBytes write_camera(const CameraSpec& camera);
RecordBytes write_sprite(const SpriteRecord& sprite, uint16_t version = 20);
RecordBytes write_anim(const AnimRecord& anim, uint16_t version = 28);
RecordBytes write_spot(const SpotRecord& spot, uint16_t version = 23);
RecordBytes write_char(const CharRecord& character);

struct FormSpec {
    std::string image;
    float x = 0, y = 0, z = 0;
    int16_t motion = 0, bound_a = 0, bound_b = 0;
    float speed = 0;
};
RecordBytes write_form(const FormSpec& form);

// ROPE, CREV (version 10) and LADD (version 12).
struct EdgeSpec {
    std::string tag = "ROPE";
    std::string name;
    int16_t x_a = 0, x_b = 0, y_a = 0, y_b = 0;
    int16_t ladder_1 = 0, ladder_2 = 0;  // LADD only
};
RecordBytes write_edge_object(const EdgeSpec& edge);

struct GridSpec {
    float half = 0;  // the grid has 2 * half cells per side
    float cell_size = 10, origin_x = 0, origin_y = 0, fourth = 0;
    std::vector<uint8_t> cells;  // column after column, 2 * half per column; zeros when short
};
RecordBytes write_grid(const GridSpec& grid);

RecordBytes write_start_point();  // STPT, all zero after the tag

// Any fixed-size kind with only its name (if any) filled.
RecordBytes write_plain_record(std::string_view tag, uint16_t version, std::string_view name = {});

// The first n bytes of a record, for readers' short-record handling.
RecordBytes shortened(RecordBytes record, size_t n);

std::vector<uint8_t> write_scene(const std::vector<RecordBytes>& records);

}  // namespace vask
