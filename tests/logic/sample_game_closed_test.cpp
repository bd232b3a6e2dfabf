// The sample game is closed: every name that its scenes, scripts, flow steps
// and scene logics can reach is a file (or an entry of one) of the folder.
// The walk starts where the game starts (the boot movies and menu01) and
// follows what each scene, script and logic names; the scene logics' own
// steps, sounds, pictures and character animations come from playing each
// game scene with its actors (their scripts included), first with the pointer
// and keys, then to its end, won and lost, with the Story option on and off.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/text.hpp"
#include "gamedata/qj3.hpp"
#include "gamedata/scn3.hpp"
#include "logic/actors/script.hpp"
#include "logic/actors/world.hpp"
#include "logic/factory.hpp"
#include "logic/player_calls.hpp"
#include "omt/omt.hpp"
#include "tests/logic/support/fake_host.hpp"
#include "tools/pack_fixture.hpp"
#include "tools/sample_game.hpp"
#include "tools/sample_game_scene_kit.hpp"

namespace vask {
namespace {

constexpr const char* kAreas[] = {"zr", "kf", "bc", "dg", "cb"};

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t\n", at);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(" \t\n", start);
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(start, end - start));
        at = end;
    }
    return out;
}

// The sample folder read once: files by lower-cased path (the game's file
// layer ignores case), archives' entry names by kind.
class Folder {
public:
    explicit Folder(const std::filesystem::path& root)
    {
        for (const std::string& rel : write_sample_game(root)) files_[lower(rel)] = read_test_file(root / rel);
    }

    bool has(std::string_view path) const { return files_.count(lower(path)) != 0; }
    const std::vector<uint8_t>* bytes(std::string_view path) const
    {
        const auto found = files_.find(lower(path));
        return found == files_.end() ? nullptr : &found->second;
    }
    // Whether an archive of the folder holds an entry of that type and name (case
    // ignored).
    bool has_entry(std::string_view archive, std::string_view type, std::string_view name) const
    {
        const std::string key = lower(archive);
        auto found = archives_.find(key);
        if (found == archives_.end()) {
            std::optional<OmtArchive> parsed;
            if (const auto* data = bytes(archive))
                if (auto a = parse_omt(*data)) parsed = std::move(a.value());
            found = archives_.emplace(key, std::move(parsed)).first;
        }
        if (!found->second) return false;
        return std::any_of(found->second->entries.begin(), found->second->entries.end(), [&](const OmtEntry& e) {
            return type_code_view(e.type_code) == type && iequals(e.name, name);
        });
    }

private:
    std::map<std::string, std::vector<uint8_t>> files_;
    mutable std::map<std::string, std::optional<OmtArchive>> archives_;  // parsed once, by lower-cased path
};

// The sound of a "sound", "syncsound" or "queuesound" command and the bank it
// names (empty when none); none for other commands.
std::optional<std::pair<std::string, std::string>> sound_command(const ScriptCommand& c)
{
    return std::visit(
        [](const auto& v) -> std::optional<std::pair<std::string, std::string>> {
            using C = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<C, cmd::Sound> || std::is_same_v<C, cmd::SyncSound> ||
                          std::is_same_v<C, cmd::QueueSound>)
                return std::pair{v.sound, v.character.value_or("")};
            else
                return std::nullopt;
        },
        c);
}

// A script's event command as the flow step it sends.
std::string event_line(const cmd::Event& e)
{
    std::string line = e.name;
    for (const std::string& a : e.args) line += " " + a;
    return line;
}

// Walks the game from its start and lists every name it reaches that the folder
// lacks.
class Walk {
public:
    explicit Walk(const Folder& folder) : folder_(folder) {}

    void start()
    {
        for (const char* movie : {"mlegal", "mdorn", "mwuq", "myuw", "mwobbert", "mintro"})
            step(std::string("movie ") + movie, "boot");
        step("scene menu01", "boot");
        // The interface's own steps: the game menu's way back to an area, the
        // story question, and the hub's ways back to the map and the end of the
        // game (their targets are checked like any other step).
        step("script movie", "story question");
        for (const char* area : kAreas) step(fmt::format("scene {}load01", area), "game menu");
        step("script trans3 world01", "hub");
        step("script trans7 world01", "hub");
        step("movie mEnd", "hub");
        step("movie mCredits", "end movie");
        // The boxing ring is entered from the coin game when the guard catches
        // the player: the player's own controller sends this, which the scene
        // logic's end, played below, does not reach.
        step("script trans5 dgmgc02", "dgmgc01's player");
        run();
    }

    const std::vector<std::string>& missing() const { return missing_; }
    const std::set<std::string>& scenes() const { return scenes_; }
    const std::set<std::string>& played() const { return played_; }

private:
    struct Job {
        std::string step, from, context;  // context: the scene the step runs in
    };

    void step(std::string text, std::string from, std::string context = {})
    {
        jobs_.push_back({std::move(text), std::move(from), std::move(context)});
    }

    // Each missing name is reported once, with the first place that reached it.
    void need(bool present, std::string what, const std::string& from)
    {
        if (!present && reported_.insert(what).second) missing_.push_back(what + " (from " + from + ")");
    }

    void run()
    {
        while (!jobs_.empty()) {
            const Job job = jobs_.front();
            jobs_.pop_front();
            follow(job);
        }
    }

    void follow(const Job& job)
    {
        const std::vector<std::string> w = words(job.step);
        if (w.empty()) return;
        const std::string verb = lower(w[0]);
        const std::string a1 = w.size() > 1 ? w[1] : "", a2 = w.size() > 2 ? w[2] : "";
        if (verb == "scene") {
            std::string name = a1;
            // "zrbg01p2": start point 2 of zrbg01.
            if (name.size() >= 2 && (name[name.size() - 2] == 'p' || name[name.size() - 2] == 'P'))
                name = name.substr(0, name.size() - 2);
            visit_scene(lower(name), job.from);
        } else if (verb == "script") {
            visit_script(lower(a1), a2, job.from, job.context);
        } else if (verb == "movie") {
            need(folder_.has("Movies/" + a1 + ".bik"), "movie " + a1, job.from);
        } else if (verb == "sound") {
            sound(a1, a2, job.context, job.from);
        } else if (verb != "user" && verb != "exit" && verb != "exit2" && verb != "options" && verb != "function") {
            missing_.push_back("step \"" + job.step + "\" of no verb (from " + job.from + ")");
        }
    }

    // A sound of a bank: the given one, else the bank named after the scene.
    void sound(const std::string& name, const std::string& bank, const std::string& scene, const std::string& from)
    {
        if (name.empty() || lower(name) == "none") return;
        const std::string b = !bank.empty() ? bank : scene.size() > 2 ? scene.substr(0, scene.size() - 2) : scene;
        need(folder_.has_entry("Sounds/" + b + ".omt", "Wave", name), "sound " + name + " of Sounds/" + b, from);
    }

    // A sound the scene logic or its actors play: the engine looks in the
    // given bank, then every bank the logic loaded, the scene's own bank and
    // the interface's.
    void logic_sound(const std::string& name, const std::string& bank, const std::vector<std::string>& loaded,
                     const std::string& scene, const std::string& from)
    {
        if (name.empty() || lower(name) == "none") return;
        std::vector<std::string> banks{bank};
        banks.insert(banks.end(), loaded.begin(), loaded.end());
        banks.push_back(scene.size() > 2 ? scene.substr(0, scene.size() - 2) : scene);
        banks.push_back("interface");
        const bool found = std::any_of(banks.begin(), banks.end(), [&](const std::string& b) {
            return !b.empty() && folder_.has_entry("Sounds/" + b + ".omt", "Wave", name);
        });
        need(found, "sound " + name + " (bank " + bank + ")", from);
    }

    void model(const std::string& path, const std::string& from)
    {
        need(folder_.has(path + ".GR2"), "model " + path, from);
        need(folder_.has(path + ".omt"), "textures " + path, from);
    }

    void visit_scene(const std::string& name, const std::string& from)
    {
        if (!scenes_.insert(name).second) return;
        const std::string here = "scene " + name;
        const auto* bytes = folder_.bytes("Scenes/" + name + ".scn3");
        need(bytes != nullptr, "Scenes/" + name + ".scn3", from);
        if (!bytes) return;
        auto file = parse_scene_file(*bytes);
        need(file.has_value(), "a readable Scenes/" + name + ".scn3", from);
        if (!file) return;
        const std::string art = "Sceneart/" + name + ".omt";
        need(folder_.has_entry(art, "Canv", "background"), art + " with a background", here);
        need(folder_.has(text_file_path("Text/" + name)), "Text/" + name, here);

        // Music by the area, ambience by the scene's stem or the area's music.
        const std::string area = name.substr(0, 2), stem = name.substr(0, name.size() - 2);
        if (!trim_ascii_space(file->music_track).empty())
            need(folder_.has_entry("Music/" + area + ".omt", "Wave", file->music_track),
                 "music " + file->music_track + " of Music/" + area, here);
        if (!trim_ascii_space(file->music_bank).empty())
            need(folder_.has_entry("Sounds/" + stem + ".omt", "Wave", file->music_bank) ||
                     folder_.has_entry("Music/" + area + ".omt", "Wave", file->music_bank),
                 "ambience " + file->music_bank, here);
        if (!trim_ascii_space(file->start_step).empty()) step(file->start_step, here + " start", name);

        for (const SceneRecord& r : file->records) {
            if (r.has_tag("SPOT")) {
                const SpotRecord s = read_spot_record(r);
                step(s.action, here, name);
                step(s.alt, here, name);
                sound(s.click_sound, s.click_sound.empty() ? "" : "interface", name, here);
                sound(s.hover_voice, "", name, here);
            } else if (r.has_tag("2DOB")) {
                const SpriteRecord s = read_2dob_record(r);
                need(folder_.has_entry(art, "Canv", s.header.name), "picture " + s.header.name, here);
                step(s.header.action, here, name);
                step(s.alt, here, name);
                sound(s.click_sound, s.click_sound.empty() ? "" : "interface", name, here);
            } else if (r.has_tag("ANIM")) {
                const AnimRecord a = read_anim_record(r);
                for (int f = 1; f <= a.frame_count; ++f)
                    need(folder_.has_entry(art, "Canv", fmt::format("{}{:02}", a.header.name, f)),
                         fmt::format("frame {}{:02}", a.header.name, f), here);
                sound(a.sound, "", name, here);
            } else if (r.has_tag("CHAR")) {
                const CharRecord c = parse_char_record(r);
                model(fmt::format("Models/People/{}/{}_model", c.name, c.name), here);
                need(folder_.has(fmt::format("Models/People/{}/{}_idle1.GR2", c.name, c.name)), "idle of " + c.name,
                     here);
                if (const std::string shadow(trim_ascii_space(c.shadow)); shadow.size() >= 2)
                    need(folder_.has(fmt::format("Models/People/{}/{}_model.omt", shadow, shadow)), "shadow " + shadow,
                         here);
            } else if (const std::string_view folder = item_folder(r.tag_view()); !folder.empty()) {
                if (r.name && !r.name->empty()) model(fmt::format("Models/Items/{}/{}_model", folder, *r.name), here);
            } else if (is_person_tag(r.tag_view())) {
                if (r.name && !r.name->empty()) {
                    model(fmt::format("Models/People/{}/{}_model", *r.name, *r.name), here);
                    need(folder_.has("Models/People/shadow/shadow_model.omt"), "the boxes' shadow", here);
                }
            }
        }

        // The actors' own scripts, and what they play.
        for (const Actor& a : scene_actors(name, *file).actors)
            if (!a.script_name.empty()) actor_script(lower(a.script_name), a.name, name, here);

        if (std::unique_ptr<SceneLogic> probe = open_scene_logic(name, 0)) {
            // The game menu's help page: the picture of the scene's stem without
            // digits.
            std::string bare = name;
            while (!bare.empty() && bare.back() >= '0' && bare.back() <= '9') bare.pop_back();
            need(folder_.has_entry("Sceneart/" + bare + "00.omt", "Canv", "background"), "help page " + bare + "00",
                 here);
            step(name == "dgmgc02" ? "script trans6 dgmgc01" : "script trans6 " + name, here + " restart", name);
            step("script help2", here + " help page", name);
            play(name, *file);
        }
    }

    // A character's animation file.
    void anim(const std::string& character, const std::string& name, const std::string& from)
    {
        if (character.empty() || name.empty()) return;
        need(folder_.has(fmt::format("Models/People/{}/{}_{}.GR2", character, character, name)),
             fmt::format("animation {} of {}", name, character), from);
    }

    // An actor's script: its file, and the animations, sounds and steps it names.
    void actor_script(const std::string& script, const std::string& actor, const std::string& scene,
                      const std::string& from)
    {
        if (!scripts_.insert("actor " + script + " of " + actor + " in " + scene).second) return;
        const auto* bytes = folder_.bytes("Scripts/" + script + ".qj3");
        need(bytes != nullptr, "Scripts/" + script + ".qj3", from + " actor " + actor);
        if (!bytes) return;
        auto commands = load_script(*bytes, kDefaultScrambleKey);
        need(commands.has_value(), "a readable Scripts/" + script + ".qj3", from + " actor " + actor);
        if (!commands) return;
        const std::string here = "actor script " + script + " of " + actor;
        std::string character;  // a "setchar" names the bank of the sounds that name none
        for (const ScriptCommand& c : *commands) {
            if (const auto* a = std::get_if<cmd::Anim>(&c)) {
                anim(actor, a->anim, here);
            } else if (const auto* a = std::get_if<cmd::StartAnim>(&c)) {
                anim(actor, a->anim, here);
            } else if (const auto* set = std::get_if<cmd::SetChar>(&c)) {
                character = set->character;
            } else if (const auto played = sound_command(c)) {
                sound(played->first, played->second.empty() ? character : played->second, scene, here);
            } else if (const auto* e = std::get_if<cmd::Event>(&c)) {
                if (!e->name.empty()) step(event_line(*e), here, scene);
            }
        }
    }

    // The scene's actors as the engine builds them, with their scripts; every
    // animation counts as present, so the walk sees each one asked for.
    ActorWorld scene_actors(const std::string& name, const SceneFile& file) const
    {
        AnimTable anims;
        anims.all_exist = true;
        anims.default_length = 1.0f;
        ActorWorld w = load_actors_from_scene(file, name, std::move(anims));
        w.idle_variety_off = true;
        find_player_actor(w, [](std::string_view) { return true; });
        if (name == "dgbg01") {
            // The engine's rule: the fight's bystander robots only stand and play their animations.
            for (Actor& a : w.actors)
                if (a.tag == "GBOT" && a.mode == 3) set_actor_controller(a, std::make_unique<CharController>());
        }
        for (const Actor& a : w.actors) {
            if (a.script_name.empty()) continue;
            const auto* bytes = folder_.bytes("Scripts/" + lower(a.script_name) + ".qj3");
            if (!bytes) continue;
            if (auto commands = load_script(*bytes, kDefaultScrambleKey))
                add_actor_script(w, lower(a.script_name), std::move(*commands));
        }
        return w;
    }

    // One frame as the logic runner makes it: the actors, then the scene, then
    // what the actors handed over. Sounds and steps of actor scripts are looked
    // up here, and every actor's animation is noted.
    struct Played {
        std::set<std::pair<std::string, std::string>> anims;      // (character, animation)
        std::vector<std::pair<std::string, std::string>> sounds;  // (name, bank), bank may be empty
        std::vector<std::string> steps;
    };
    static void frame(FakeHost& host, SceneLogic& logic, float dt, Played& out)
    {
        if (host.world) update_actors(*host.world, host, dt);
        note_anims(host, out);
        logic.update(host, dt);
        note_anims(host, out);
        if (!host.world) return;
        std::vector<ActorOutput> queue = std::move(host.world->output);
        host.world->output.clear();
        for (const ActorOutput& o : queue) {
            if (const auto* c = std::get_if<ActorOutput::Command>(&o.value)) {
                if (const auto* set = std::get_if<cmd::SetChar>(&c->command)) {
                    host.world->character = set->character;
                } else if (const auto* e = std::get_if<cmd::Event>(&c->command)) {
                    out.steps.push_back(event_line(*e));
                } else if (auto played = sound_command(c->command)) {
                    if (played->second.empty()) played->second = host.world->character;
                    out.sounds.push_back(std::move(*played));
                }
            } else if (const auto* ended = std::get_if<ActorOutput::AnimEnded>(&o.value)) {
                logic.anim_ended(host, ended->actor, ended->anim);
            } else if (const auto* event = std::get_if<ActorOutput::ActorEvent>(&o.value)) {
                if (host.world && event->row < host.world->actors.size())
                    logic.anim_ended(host, host.world->actors[event->row].name, event->event);
            } else if (const auto* player = std::get_if<ActorOutput::Player>(&o.value)) {
                apply_player_call(logic, host, player->call);
            }
            note_anims(host, out);
        }
    }
    static void note_anims(const FakeHost& host, Played& out)
    {
        if (!host.world) return;
        for (const Actor& a : host.world->actors) {
            if (a.anim.current) out.anims.emplace(a.name, *a.anim.current);
            if (a.anim.previous) out.anims.emplace(a.name, *a.anim.previous);
        }
    }
    // The pointer and keys a player would use: every half second a click
    // somewhere on the screen or a key the games answer, pressed and let go.
    static void poke(FakeHost& host, SceneLogic& logic, int frame)
    {
        if (frame % 10 != 0) return;
        const int n = frame / 10;
        static constexpr uint32_t kKeys[] = {'1', '2', '3', '4', kKeySpace, kKeyLeft, kKeyRight, kKeyUp, kKeyDown};
        if (n % 2 == 0) {
            const int32_t x = 40 + (n * 97) % 560, y = 40 + (n * 61) % 420;
            host.cursor = {x, y};
            logic.pointer_moved(host, x, y);
            logic.button_down(host, InputEvent{x, y, 0, 0});
            logic.button_up(host, InputEvent{x, y, 0, 0});
        } else {
            const uint32_t code = kKeys[static_cast<size_t>(n / 2) % std::size(kKeys)];
            logic.key_down(host, InputEvent{-1, -1, 0, code});
            logic.key_up(host, InputEvent{-1, -1, 0, code});
        }
        if (n % 7 == 3) logic.key_down(host, InputEvent{-1, -1, kEnterKind, kKeyEnter});
    }

    // The logic of a game scene with its actors: played a while with the
    // pointer and keys, then to its end, won and lost, with the Story option
    // on and off; the steps it sends are followed and the sounds and
    // animations it plays looked up.
    void play(const std::string& name, const SceneFile& file)
    {
        played_.insert(name);
        const uint16_t mode = scene_mode(file);
        for (const bool won : {true, false})
            for (const bool story : {true, false}) {
                FakeHost host;
                host.scene = name;
                host.set_story(story);
                for (const SceneRecord& r : file.records)
                    if (r.name && !r.name->empty() && !r.has_tag("SPOT"))
                        host.add_object(FakeObject{.name = *r.name, .tag = std::string(r.tag_view())});
                ActorWorld actors = scene_actors(name, file);
                if (!actors.actors.empty()) host.world = std::move(actors);
                std::unique_ptr<SceneLogic> logic = open_scene_logic(name, mode);
                Played played;
                logic->enter(host);
                for (int f = 0; f < 800; ++f) {
                    poke(host, *logic, f);
                    frame(host, *logic, 50.0f, played);
                }
                logic->finish(host, won);
                for (int f = 0; f < 300; ++f) frame(host, *logic, 50.0f, played);
                logic->quit_with_comment(host);
                const std::string from =
                    fmt::format("{} logic ({}, story {})", name, won ? "won" : "lost", story ? "on" : "off");
                for (const std::string& s : host.flow_steps) step(s, from, name);
                for (const std::string& s : played.steps) step(s, from + " actors", name);
                for (const auto& [sound_name, bank] : played.sounds)
                    logic_sound(sound_name, bank, host.sound_banks, name, from + " actors");
                for (const auto& [character, a] : played.anims) anim(character, a, from);
                for (const HostCall& call : host.calls) {
                    const std::vector<std::string> args = split_args(call.args);
                    if (call.name == "play_sound" || call.name == "say_line") {
                        if (args.size() >= 2) logic_sound(args[0], args[1], host.sound_banks, name, from);
                    } else if (call.name == "play_char_anim" || call.name == "load_char_anim") {
                        const FakeObject* o = args.size() >= 2 ? host.object(std::stoul(args[0])) : nullptr;
                        if (o) anim(o->name, args[1], from);
                    } else if (call.name == "spawn_sprite") {
                        // The scene's art first, then the game's shared pictures.
                        need(folder_.has_entry("Sceneart/" + name + ".omt", "Canv", args[0]) ||
                                 folder_.has_entry("qj3.omt", "Canv", args[0]),
                             "picture " + args[0] + " of " + name, from);
                    } else if (call.name == "spawn_sceneart_anim" && args.size() >= 2) {
                        for (int f = 1; f <= std::stoi(args[1]); ++f)
                            need(folder_.has_entry("Sceneart/" + name + ".omt", "Canv",
                                                   fmt::format("{}{:02}", args[0], f)),
                                 fmt::format("frame {}{:02} of {}", args[0], f, name), from);
                    }
                }
            }
    }

    static uint16_t scene_mode(const SceneFile& file)
    {
        const auto& camr = file.records.front().bytes;
        if (camr.size() < 166) return 0;
        float v = 0;
        std::memcpy(&v, camr.data() + 162, 4);
        return static_cast<uint16_t>(static_cast<int16_t>(v));
    }

    static std::vector<std::string> split_args(const std::string& args)
    {
        std::vector<std::string> out;
        size_t at = 0;
        while (true) {
            const size_t comma = args.find(", ", at);
            out.push_back(args.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 2;
        }
        return out;
    }

    void visit_script(const std::string& name, const std::string& arg, const std::string& from,
                      const std::string& scene)
    {
        if (!scripts_.insert(name + " " + lower(arg) + " in " + scene).second) return;
        const std::string here = "script " + name;
        const auto* bytes = folder_.bytes("Scripts/" + name + ".qj3");
        need(bytes != nullptr, "Scripts/" + name + ".qj3", from);
        if (!bytes) return;
        auto script = load_script(*bytes, kDefaultScrambleKey);
        need(script.has_value(), "a readable Scripts/" + name + ".qj3", from);
        if (!script) return;
        std::string character;  // the actor a "setchar" named: its animations play
        for (const ScriptCommand& c : *script) {
            if (const auto* set = std::get_if<cmd::SetChar>(&c)) {
                character = set->character;
            } else if (const auto* a = std::get_if<cmd::Anim>(&c)) {
                anim(character, a->anim, here);
            } else if (const auto* a = std::get_if<cmd::StartAnim>(&c)) {
                anim(character, a->anim, here);
            } else if (const auto* s = std::get_if<cmd::Scene>(&c)) {
                const std::string target = iequals(s->name, "dummy") && !arg.empty() ? arg : s->name;
                step("scene " + target, here, scene);
            } else if (const auto* s = std::get_if<cmd::Script>(&c)) {
                step("script " + s->name, here, scene);
            } else if (const auto* m = std::get_if<cmd::Movie>(&c)) {
                step("movie " + m->name, here, scene);
            } else if (const auto played = sound_command(c)) {
                sound(played->first, played->second, scene, here);
            } else if (const auto* s = std::get_if<cmd::Caption>(&c)) {
                sound(s->voice, "", scene, here);
            } else if (const auto* e = std::get_if<cmd::Event>(&c)) {
                if (!e->name.empty()) step(event_line(*e), here, scene);
            }
        }
    }

    static bool is_person_tag(std::string_view tag)
    {
        for (const char* t : {"PLAY", "ZRPL", "DGPL", "LABP", "KELP", "GBOT", "LBOT", "CBOT", "BBOT", "KBOT"})
            if (tag == t) return true;
        return false;
    }

    const Folder& folder_;
    std::deque<Job> jobs_;
    std::set<std::string> scenes_, scripts_, played_, reported_;
    std::vector<std::string> missing_;
};

TEST(SampleGameClosed, every_name_the_game_can_reach_is_in_the_folder)
{
    ScratchDir dir("sample_game_closed");
    const Folder folder(dir.path());
    Walk walk(folder);
    walk.start();

    std::string report;
    for (const std::string& m : walk.missing()) report += "\n  " + m;
    EXPECT_TRUE(walk.missing().empty()) << walk.missing().size() << " missing:" << report;

    // The walk reached every game scene (and so played every scene logic) from
    // menu01.
    for (const SceneEntry& e : scene_table()) EXPECT_TRUE(walk.played().count(std::string(e.name))) << e.name;
}

}  // namespace
}  // namespace vask
