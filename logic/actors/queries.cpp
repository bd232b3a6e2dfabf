/*
 * Filters and converts lists handed in by the caller, or picks the first match from them, and
 * holds no state of its own. Results keep the input order, so where two objects or actors qualify
 * the earlier one wins. Answer letters become small numbers in build_questions, and
 * question_answer turns those into an index or refuses them.
 */
#include "logic/actors/queries.hpp"

#include "base/arith.hpp"

namespace vask {

SplitOutputs split_scene_outputs(std::vector<ActorOutput> entries)
{
    SplitOutputs out;
    for (ActorOutput& e : entries) {
        const uint8_t k = e.kind();
        (k == 41 || k == 46 || k == 47 ? out.scene : out.rest).push_back(std::move(e));
    }
    return out;
}

std::vector<RectEntry> object_rects(const std::vector<ObjectEntry>& entries)
{
    std::vector<RectEntry> out;
    out.reserve(entries.size());
    for (const ObjectEntry& e : entries) out.push_back({e.info.object, e.rect});
    return out;
}

std::optional<ObjectEntry> first_object_within(std::vector<ObjectEntry> entries, const ObjectBox& b)
{
    for (ObjectEntry& e : entries) {
        const ObjectBox& r = e.rect;
        // Equal left or right edges still count as inside, but down the screen the two must
        // overlap by at least one pixel.
        if (r.left >= b.left && r.right <= b.right && r.top < b.bottom && b.top < r.bottom) return std::move(e);
    }
    return std::nullopt;
}

std::optional<size_t> first_actor_touching(const std::vector<size_t>& rows, const ActorWorld& w, const ObjectBox& b,
                                           float vx, float vy)
{
    for (size_t row : rows) {
        if (row >= w.actors.size()) continue;
        const Actor& a = w.actors[row];
        const float x = a.position.x, y = a.position.y;
        const int32_t width = a.sprite_size[0], height = a.sprite_size[1];
        // The view offset counts only for this on-screen test; the overlap below compares b with
        // the bare actor position.
        if (!(x + vx < 640 && x + vx + static_cast<float>(width) > 0 && y + vy < 480 &&
              y + vy + static_cast<float>(height) > 0))
            continue;
        const int32_t ox = saturating_cast<int16_t>(x), oy = saturating_cast<int16_t>(y);
        // Trims 34 pixels off each side, 72 off the top and 5 off the bottom: an actor at x 100
        // and 128 wide is touched only between 134 and 194.
        if (b.left < ox + width - 34 && ox + 34 < b.right && b.top < oy + height - 5 && oy + 72 < b.bottom) return row;
    }
    return std::nullopt;
}

std::vector<Question> build_questions(const std::vector<std::array<std::string, 6>>& records)
{
    auto chomp = [](std::string s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
        return s;
    };
    std::vector<Question> out;
    out.reserve(records.size());
    for (const auto& r : records) {
        Question q;
        for (size_t i = 0; i < 5; ++i) q.lines[i] = chomp(r[i]);
        // The answer line is read as it is: only the five text lines lose their line ends.
        const std::string& letter = r[5];
        if (letter.empty()) {
            q.answer = -65;
        } else {
            char c = letter[0];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            // 'c' becomes 'C' and then 2. Going through unsigned char keeps bytes above 127
            // positive, at 63 or more, which question_answer turns down.
            q.answer = static_cast<int16_t>(static_cast<unsigned char>(c) - 'A');
        }
        out.push_back(std::move(q));
    }
    return out;
}

std::optional<size_t> question_answer(const Question& q)
{
    if (q.answer < 0 || q.answer > 3) return std::nullopt;
    return static_cast<size_t>(q.answer);
}

bool play_random_variant(std::string& voice, EngineHost& host, std::string_view name, int32_t count,
                         std::string_view bank)
{
    // Must come before the modulo, which would divide by zero for a count of 0.
    if (count < 1) return false;
    const uint32_t n = host.host_random() % static_cast<uint32_t>(count) + 1;
    voice = std::string(name) + std::to_string(n);
    host.play_sound(voice, bank, false);
    return true;
}

}  // namespace vask
