#include "tests/engine/script/script_fixture.hpp"

#include <fmt/format.h>

#include "engine/core/components.hpp"
#include "tools/qj3_writer.hpp"

namespace vask::test {

ScriptGame::ScriptGame(std::string scene) : scene_(std::move(scene)), game_("script_" + scene_)
{
    game_.scene(scene_, {write_camera({.focal = 600}), write_sprite(sprite_record("crate", 100, 50, 10)),
                         write_sprite(sprite_record("lid", 200, 50, 10)), write_anim(anim_record("wheel", 6, true)),
                         write_anim(anim_record("blink", 3, false)), write_spot(door_spot(300, 300, 360, 360))});
    std::vector<OmtWriterEntry> art = {solid_canvas_entry(1, "crate", 40, 20, 200, 0, 0),
                                       solid_canvas_entry(2, "lid", 40, 20, 0, 200, 0)};
    for (uint32_t i = 1; i <= 6; ++i)
        art.push_back(solid_canvas_entry(10 + i, fmt::format("wheel{:02}", i), 10, 10, 50, 50, 50));
    for (uint32_t i = 1; i <= 3; ++i)
        art.push_back(solid_canvas_entry(20 + i, fmt::format("blink{:02}", i), 10, 10, 90, 90, 90));
    game_.art(scene_, art);
    const std::string bank = scene_.size() > 2 ? scene_.substr(0, scene_.size() - 2) : std::string();
    game_.file("Sounds/" + bank + ".omt", write_omt({{"Wave", 1, "beep", silent_wav(50)},
                                                     {"Wave", 2, "hum", silent_wav(400)},
                                                     {"Wave", 3, "tick", silent_wav(30)}}));
    game_.file("Sounds/extra.omt", write_omt({{"Wave", 1, "ding", silent_wav(100)}}));
    game_.file("Text/" + scene_ + ".qj3", write_line_file({"Hello there", "Second line"}));
}

void ScriptGame::script(const std::string& name, const std::vector<std::vector<std::string>>& lines)
{
    game_.file("Scripts/" + name + ".qj3", write_script_lines(lines));
}

std::unique_ptr<App> ScriptGame::play()
{
    return play_scene(game_.open(), scene_);
}

ScriptRunner& runner_of(App& app)
{
    static ScriptRunner none;
    auto* runner = app.world().get_resource<ScriptRunner>();
    EXPECT_TRUE(runner) << "no script runner";
    return runner ? *runner : none;
}

void start(App& app, const std::string& step, int frames)
{
    run_flow_step(app.world(), step);
    test::step(app, frames);
}

int frames_until(App& app, const std::function<bool()>& done, int limit)
{
    for (int n = 1; n <= limit; ++n) {
        app.update();
        if (done()) return n;
    }
    return -1;
}

std::vector<std::string> sound_names(App& app)
{
    std::vector<std::string> out;
    app.world().query<const SoundName>().each([&](const SoundName& n) { out.push_back(n.name); });
    return out;
}

void put_test_actors(App& app)
{
    ActorWorld w;
    w.anims.all_exist = true;
    push_actor(w, new_actor(false, "CHAR", "qj"));
    Actor lab = new_actor(true, "LABP", "lab");
    lab.position = {100, 100, 0};
    lab.sprite_size = {50, 50};  // its feet at (125, 115): inside the default 4 x 4 walk map
    push_actor(w, std::move(lab));
    w.player = 0;
    app.world().resource<ActorWorldSlot>().world = std::move(w);
}

}  // namespace vask::test
