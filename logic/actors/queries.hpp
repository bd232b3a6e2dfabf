// Small services over the actor world for scene logics and player
// controllers: the output split, object and actor box queries, trivia
// questions and random voice variants.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logic/actors/world.hpp"

namespace vask {

// Rectangles in logic pixels: left, top, right, lower edge.
struct ObjectBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ObjectBox&) const = default;
};
struct ObjectEntry {
    ObjectInfo info;
    ObjectBox rect;
};
struct RectEntry {
    ObjectId object = 0;
    ObjectBox rect;
    bool operator==(const RectEntry&) const = default;
};

struct SplitOutputs {
    std::vector<ActorOutput> scene;  // animation ends, robot and player calls
    std::vector<ActorOutput> rest;   // script commands and actor events, for the engine
};
SplitOutputs split_scene_outputs(std::vector<ActorOutput> entries);

std::vector<RectEntry> object_rects(const std::vector<ObjectEntry>& entries);
// The first entry whose rectangle fits the box across and overlaps it down.
std::optional<ObjectEntry> first_object_within(std::vector<ObjectEntry> entries, const ObjectBox& box);
// The first on-screen actor whose inner rectangle overlaps the box; (vx, vy) is the view offset.
std::optional<size_t> first_actor_touching(const std::vector<size_t>& rows, const ActorWorld& w, const ObjectBox& box,
                                           float vx, float vy);

struct Question {
    std::array<std::string, 5> lines;  // the question, then answers A to D
    int16_t answer = 0;                // as read: letter - 'A', -65 for an empty answer line
    int16_t times_asked = 0;
};
// Six lines per record: question, four answers, the answer letter.
std::vector<Question> build_questions(const std::vector<std::array<std::string, 6>>& records);
// The answer as an index 0..3; none when the answer line named no answer A-D.
// Every user goes through this, so a damaged question never indexes past the answers.
std::optional<size_t> question_answer(const Question& q);

// "{name}{n}" with n = host_random % count + 1, played from bank and kept in
// voice; a count below 1 plays nothing and draws nothing.
bool play_random_variant(std::string& voice, EngineHost& host, std::string_view name, int32_t count,
                         std::string_view bank);

}  // namespace vask
