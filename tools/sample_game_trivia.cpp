// The sample game's five trivia rounds ("zrtriv01" .. "cbtriv01"): one quiz
// studio per area, differing in colours, the quiz host and the two prizes.
// The round's logic draws the questions and answers itself; the scene holds
// the lights, the countdown sign, the right and wrong boards and the prizes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/omt_writer.hpp"
#include "tools/qj3_writer.hpp"
#include "tools/sample_game_scene_kit.hpp"
#include "tools/scn3_writer.hpp"

namespace vask {

namespace {

struct TriviaStudio {
    const char* code;       // area code: scene "{code}triv01", texts "{code}trivia"
    const char* host;       // the quiz host's character
    const char* item_bank;  // item kind: sound bank and text file of the item names
    const char* item_stem;  // prize objects "{stem}{n}"
    std::array<int, 2> prizes;
    int answer_place;  // 0-3: where the right answer stands in every question
    uint32_t wall, floor;
};

const std::array<TriviaStudio, 5> kStudios = {{
    {"zr", "porvriv", "props", "prop", {14, 15}, 1, rgb555(200, 140, 60), rgb555(110, 60, 30)},
    {"kf", "glimp", "gear", "gear", {12, 15}, 3, rgb555(60, 170, 90), rgb555(30, 90, 50)},
    {"bc", "oskeltriv", "gadgets", "gadget", {9, 10}, 0, rgb555(90, 120, 200), rgb555(40, 60, 120)},
    {"dg", "vrills", "booty", "booty", {14, 15}, 1, rgb555(170, 90, 170), rgb555(90, 40, 90)},
    {"cb", "tamsel", "parts", "parts", {8, 12}, 3, rgb555(200, 200, 80), rgb555(100, 100, 40)},
}};

// The hosts who speak through an actor of their own name (kf's host has none).
const std::array<const char*, 5> kHostActors = {"porvtriv", "", "oskeltriv", "vrills", "tamsel"};
struct HostBank {
    const char* bank;
    std::vector<std::string> sounds;
};
const std::array<HostBank, 5>& host_banks()
{
    static const std::array<HostBank, 5> banks = {{
        {"porv", {"porvicgood01", "porvicgood02", "porvicgood07", "porviclaugh02", "porvicbad02", "porvicbad05"}},
        {"glimp",
         {"glimpcomment1", "glimpcomment2", "glimpcomment3", "glimpcomment4", "glimpcomment5", "glimpcomment6",
          "glimpcomment7", "glimpcomment8", "glimpcomment9", "glimpcomment10", "glimppain2", "glimppain3",
          "glimppain4"}},
        {"oskel", {"oskelyay", "oskellaugh2", "oskelcomment2", "oskelcomment5", "oskelcomment9", "oskelpain2"}},
        {"vrills", {"vrillscomment3", "vrillscomment4", "vrillscomment5", "vrillscomment9", "vrillslaugh1"}},
        {"tamsel", {"tamselcomment8", "tamseloh"}},
    }};
    return banks;
}

constexpr uint32_t kTriviaWhite = rgb555(255, 255, 255), kTriviaInk = rgb555(10, 10, 30);
// Where the countdown signs stand; the board's frame is 10 pixels round them.
constexpr float kBoardX = 260, kBoardY = 42;

// Twelve questions, so a round of ten never repeats one: a sum to work out.
// The right answer keeps the studio's place in every question: the round
// draws its questions from the random numbers the blinking figures also take,
// so their order changes with any change to the figures, and a scripted round
// answers without reading the question.
std::vector<std::string> question_lines(const TriviaStudio& s)
{
    std::vector<std::string> lines;
    for (int q = 0; q < 12; ++q) {
        const int a = q + 2, b = (q * 3) % 7 + 1, right = a + b, place = s.answer_place;
        lines.push_back("What is " + std::to_string(a) + " + " + std::to_string(b) + "?");
        for (int i = 0; i < 4; ++i) lines.push_back(std::to_string(right + i - place));
        lines.push_back(std::string(1, static_cast<char>('A' + place)));
    }
    return lines;
}

std::vector<uint8_t> studio_art(const TriviaStudio& s)
{
    KitPicture bg(640, 480, s.wall);
    bg.rect(0, 300, 640, 80, s.floor);
    bg.rect(0, 380, 640, 100, rgb555(20, 30, 70));  // the answer desk under the four rows
    for (int y : {386, 409, 432, 455}) bg.frame(18, y - 2, 604, 22, 1, rgb555(90, 110, 170));
    // The countdown board, below the question count that the round writes at the top.
    bg.rect(kBoardX - 10, kBoardY - 10, 140, 80, kTriviaInk).frame(kBoardX - 10, kBoardY - 10, 140, 80, 4, kTriviaWhite);

    std::vector<OmtWriterEntry> art{bg.entry(1, "background")};
    uint32_t id = 2;
    for (int n = 0; n <= 11; ++n) {
        KitPicture sign(120, 60, kTriviaInk);
        sign.digits(n < 10 ? 45 : 30, 8, std::to_string(n), 9, rgb555(255, 210, 60));
        art.push_back(sign.entry(id++, "sign" + std::to_string(n)));
    }
    for (const char* lights : {"lights1", "lights2"})
        for (int f = 1; f <= 3; ++f) {
            KitPicture p(60, 60, kKitKey);
            for (int k = 0; k < 3; ++k)
                p.rect(5 + 18 * k, 20, 14, 14, k == f - 1 ? rgb555(255, 250, 120) : rgb555(120, 100, 40));
            art.push_back(p.entry(id++, std::string(lights) + "0" + std::to_string(f), true));
        }
    art.push_back(kit_block(160, 70, rgb555(40, 200, 60), kTriviaWhite).entry(id++, "right"));
    art.push_back(kit_block(160, 70, rgb555(220, 40, 40), kTriviaWhite).entry(id++, "wrong"));
    for (int n : s.prizes)
        art.push_back(kit_block(48, 48, rgb555(250, 210, 40), rgb555(140, 90, 0))
                          .digits(8, 12, std::to_string(n), 3, kTriviaInk)
                          .entry(id++, s.item_stem + std::to_string(n)));
    return write_omt(art);
}

std::vector<uint8_t> studio_scene(const TriviaStudio& s)
{
    // A focal length of 400 pixels shows the figures, 400 units in front of
    // the camera, at one pixel per unit: the quiz master and the host on the
    // left, the lead character on the right. The middle stays free for the
    // boards and for the round's messages, centred at y 281, which run from
    // x 177 to 460 for the longest ("Here is the first question").
    std::vector<RecordBytes> records{RecordBuilder(game_camera(5.0f)).f32(24, 400.0f).take()};
    records.push_back(kit_anim("lights1", 150, kBoardY, 90, 3, 6, true, true));
    records.push_back(kit_anim("lights2", 430, kBoardY, 90, 3, 4, true));
    records.push_back(kit_sprite("right", 240, 130, 80, true));
    records.push_back(kit_sprite("wrong", 240, 130, 80, true));
    for (int n = 0; n <= 11; ++n)
        records.push_back(kit_sprite("sign" + std::to_string(n), kBoardX, kBoardY, 85, n != 11));
    for (size_t i = 0; i < s.prizes.size(); ++i)
        records.push_back(
            kit_sprite(s.item_stem + std::to_string(s.prizes[i]), 500.0f + 56.0f * float(i), 95, 80, true));
    records.push_back(kit_char("triviabot", -278, -100, 900));
    records.push_back(kit_standing(s.host, -192, -100, 900, kFacingRight));
    records.push_back(kit_char("qj", 220, -100, 900));
    return write_scene(records);
}

}  // namespace

void add_trivia_files(SampleFiles& files)
{
    set_generic_lines(files, {{0, "Score"},
                              {1, "Best"},
                              {5, "Game over"},
                              {15, "New best score!"},
                              {16, "Play again?"},
                              {19, "Question"},
                              {21, "Level"},
                              {22, "Level"},
                              {23, "Well done!"},
                              {24, "Great!"},
                              {25, "Super!"},
                              {26, "Fantastic!"},
                              {27, "Brilliant!"},
                              {29, "Here is the first question"},
                              {30, "Next question"},
                              {31, "Right!"},
                              {32, "Wrong!"},
                              {39, "Try again"}});

    std::vector<std::string> sounds;
    for (size_t a = 0; a < kStudios.size(); ++a) {
        const TriviaStudio& s = kStudios[a];
        const std::string code = s.code;
        files["Scenes/" + code + "triv01.scn3"] = studio_scene(s);
        files["Sceneart/" + code + "triv01.omt"] = studio_art(s);
        files["Text/" + code + "trivia.qj3"] = write_line_file(question_lines(s), kDefaultScrambleKey);
        files["Text/" + code + "triv01.qj3"] = write_line_file({"Trivia", "Pick an answer."}, kDefaultScrambleKey);

        std::vector<std::string> items;
        for (int n = 1; n <= 15; ++n) items.push_back(std::string(s.item_stem) + " " + std::to_string(n));
        files["Text/" + std::string(s.item_bank) + ".qj3"] = write_line_file(items, kDefaultScrambleKey);
        add_tone_bank(files, s.item_bank, {"item", "itemclick"});

        sounds.clear();
        for (int q = 1; q <= 12; ++q) sounds.push_back("question" + std::to_string(q));
        if (code == "kf")
            for (const char* monkeys : {"lotsofmonkeys", "afewmonkeys2", "afewmonkeys", "onemonkey"})
                sounds.push_back(monkeys);
        add_tone_bank(files, code + "triv", sounds);
        add_figure(files, s.host, {"yes", "no", "cage"});
        if (*kHostActors[a] != '\0') add_figure(files, kHostActors[a]);
        add_tone_bank(files, host_banks()[a].bank, host_banks()[a].sounds);
    }
    // The lead character's voices, those of the puzzles included.
    std::vector<std::string> qj{"ready",     "ready2",  "qjnolift",    "H000N",     "H000G",          "H000F",
                                "qjorderup", "qjarrr2", "qjmurkmere2", "qjkarate2", "qjjellyfishing2"};
    for (int n = 1; n <= 10; ++n) qj.push_back("qjlaugh" + std::to_string(n));
    for (int n = 1; n <= 9; ++n) qj.push_back("qjbad" + std::to_string(n));
    for (int n = 1; n <= 8; ++n) qj.push_back("qjgood" + std::to_string(n));
    for (int n = 1; n <= 5; ++n) qj.push_back("gasp" + std::to_string(n));
    add_tone_bank(files, "qj", qj);
    add_tone_bank(files, "score", {"3ding"});
    add_figure(files, "triviabot", {"ask", "yes", "no"});
    add_figure(files, "qj", {"win", "right", "right2", "wrong"});
    add_tone_bank(files, "triviabot", {"ask", "yes", "no"});
    add_tone_bank(files, "trivia",
                  {"thinking", "sizzle1", "sizzle2", "sizzle3", "3ding", "buzz", "1right", "2right", "3right", "4right",
                   "5right"});
}

}  // namespace vask
