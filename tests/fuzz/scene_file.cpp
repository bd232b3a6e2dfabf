// Scene files from arbitrary bytes, with every record reader the engine uses
// over the result; tags and error texts, which reach messages, hold no control
// characters.
#include <cstdint>

#include "base/escape.hpp"
#include "gamedata/scn3.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto scene = vask::parse_scene_file(std::span<const uint8_t>(data, size));
    // Messages quote record tags; whatever the bytes, they stay one clean line.
    if (!scene) {
        if (vask::has_controls(scene.error().to_string())) __builtin_trap();
        return 0;
    }
    for (const auto& r : scene->records) {
        if (r.has_tag("SPOT")) (void)vask::read_spot_record(r);
        if (r.has_tag("ANIM")) (void)vask::read_anim_record(r);
        if (r.has_tag("2DOB")) (void)vask::read_2dob_record(r);
        if (r.has_tag("CHAR")) (void)vask::parse_char_record(r);
        if (r.has_tag("FORM")) (void)vask::read_form_record(r);
        if (r.has_tag("ROPE") || r.has_tag("CREV") || r.has_tag("LADD")) (void)vask::read_edge_record(r);
        // Item boxes are read from any record long enough to hold one.
        (void)vask::read_box_record(r);
        if (r.has_tag("GRID")) (void)vask::record_f32_at(r.bytes, 20);
        (void)vask::read_object_header(r.bytes);
        if (vask::has_controls(vask::tag_text(r))) __builtin_trap();
    }
    if (scene->mask) {
        const auto x = static_cast<int16_t>(size * 7919);
        const auto y = static_cast<int16_t>(size * 104729);
        (void)vask::grid_window(*scene->mask, scene->mask_width, scene->mask_height, x, y);
    }
    return 0;
}

// Seeds: the sample game's scene files.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vask::fuzz::init_fuzz_target(argc, argv, 1 << 18, {".scn3"});
    return 0;
}
