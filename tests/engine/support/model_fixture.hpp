// Small Granny model files and texture archives for the model, character and
// item-box tests, written with the Granny and OMT writers, and a headless
// world that builds them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/chars/models.hpp"
#include "platform/app.hpp"
#include "tools/granny_builder.hpp"
#include "tools/omt_writer.hpp"
#include "tools/pack_fixture.hpp"

namespace vask::test {

GrannyNodePtr obj(std::initializer_list<std::pair<std::string, GrannyItem>> fields);
GrannyNodePtr material_node(std::string name, std::string file);
std::vector<double> identity16();

struct TestVertex {
    std::array<double, 3> position{};
    std::optional<std::array<double, 4>> weights;  // 0..255 each
    std::array<double, 4> bones{};
};
struct TestGroup {
    int64_t material = 0;  // slot in the mesh's bindings
    int64_t first = 0;
    int64_t count = 0;
};
// A mesh node: vertices, indices, groups, one binding per material, bone bindings by name.
GrannyNodePtr mesh_node(std::string name, const std::vector<TestVertex>& vertices, std::vector<double> indices,
                        std::vector<TestGroup> groups, std::vector<GrannyNodePtr> materials,
                        std::vector<std::string> bones);
// A bone: parent index (-1 none), local position, inverse world translation.
GrannyNodePtr bone_node(std::string name, int64_t parent, std::array<double, 3> local,
                        std::array<double, 3> inverse_translation);
GrannyNodePtr skeleton_node(std::vector<GrannyNodePtr> bones);
GrannyNodePtr model_node(std::string name, GrannyNodePtr skeleton, std::vector<GrannyNodePtr> meshes);
// The root of a file; its lists are gathered from the models (meshes, skeletons, materials).
GrannyNodePtr file_node(std::vector<GrannyNodePtr> models, std::vector<GrannyNodePtr> meshes,
                        std::vector<GrannyNodePtr> skeletons, std::vector<GrannyNodePtr> materials,
                        std::vector<GrannyNodePtr> animations = {});
// An animation file "name": one track group with one track per (bone, position curve points over [0, duration]).
GrannyNodePtr animation_node(std::string name, float duration,
                             std::vector<std::pair<std::string, std::vector<std::array<double, 3>>>> tracks);

// A standing figure: a 2 x 2 quad (model y -1..1, z 0..1) on bone "root" and
// a parallelogram above it (z 1..2) whose top edge follows bone "arm", one
// texture "art\\Skin.tga". Seen by a placement it faces the viewer.
GrannyNodePtr upright_model_tree();
// Its "idle1": "arm" held one unit to the model's y (the viewer's right).
GrannyNodePtr upright_idle_tree();

// A texture archive: per texture a solid w x h canvas and a "3DMa" entry naming it.
struct TestTexture {
    std::string name;
    std::array<uint8_t, 3> rgb{};
    uint16_t w = 4, h = 4;
};
std::vector<uint8_t> texture_archive(const std::vector<TestTexture>& textures, std::vector<OmtWriterEntry> extra = {});

// A headless app with the asset stores and a game folder of its own.
class ModelWorld {
public:
    ModelWorld();
    void file(const std::string& path, const std::vector<uint8_t>& bytes);
    // Opens the folder and inserts it as the game data.
    void open();
    World& world() { return app_->world(); }
    App& app() { return *app_; }
    // build_model_assets, commands applied.
    std::optional<ModelAssets> build(std::string_view path, Entity root, RenderLayers layers = RenderLayers::layer(0),
                                     const JointList* existing = nullptr, uint16_t variant = 0);

private:
    ScratchDir dir_;
    std::unique_ptr<App> app_;
};

}  // namespace vask::test
