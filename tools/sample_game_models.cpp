#include "tools/sample_game_models.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "tools/granny_builder.hpp"

namespace vask {

namespace {

GrannyNodePtr model_node(std::initializer_list<std::pair<std::string, GrannyItem>> fields)
{
    auto n = make_node();
    for (const auto& f : fields) n->fields.push_back(f);
    return n;
}

// ---- texture atlas ----

// Textures are atlases of sixteen cells, 16 units a side, each unit drawn as
// 4 x 4 texels so that the engine's linear filtering blurs no edge by more
// than a screen pixel at the figures' sizes. Plain faces sample only the
// middle of their cell, so neither filtering nor mip levels blend a
// neighbouring cell's colour into a face.
constexpr int kCell = 16, kAtlas = 64, kTexel = 4;

struct Cell {
    int col, row;
    bool detailed;  // the face shows the whole cell (face, belly); else only its middle
};

constexpr Cell kBodyFront{0, 0, true}, kBodyBack{1, 0, false}, kBodySide{2, 0, false}, kBodyEnd{3, 0, false},
    kHeadFront{0, 1, true}, kHeadBack{1, 1, false}, kHeadSide{2, 1, true}, kHeadTop{3, 1, false}, kSkin{0, 2, false},
    kShoe{1, 2, false}, kWood{2, 2, false}, kMetal{3, 2, false}, kItemFace{0, 3, false}, kItemRim{1, 3, false},
    kItemDark{2, 3, false}, kCrateFace{3, 3, true};

struct Atlas {
    static constexpr int kSide = kAtlas * kTexel;
    std::vector<uint32_t> px = std::vector<uint32_t>(size_t{kSide} * kSide, rgb555(255, 0, 255));

    // In cell units: x, y, w, h from the cell's top left.
    void rect(const Cell& c, int x, int y, int w, int h, uint32_t v)
    {
        for (int j = std::max(y, 0) * kTexel; j < std::min(y + h, kCell) * kTexel; ++j)
            for (int i = std::max(x, 0) * kTexel; i < std::min(x + w, kCell) * kTexel; ++i)
                px[size_t(c.row * kCell * kTexel + j) * kSide + size_t(c.col * kCell * kTexel + i)] = v;
    }
    void fill(const Cell& c, uint32_t v) { rect(c, 0, 0, kCell, kCell, v); }

    OmtWriterEntry canvas(uint32_t id, std::string name) const
    {
        CanvasContent c;
        c.width = kSide;
        c.height = kSide;
        c.values = px;
        return {"Canv", id, std::move(name), write_canvas(c)};
    }
};

uint32_t scaled(uint32_t c, int percent)
{
    auto ch = [&](int shift) {
        const int v = static_cast<int>((c >> shift) & 31) * percent / 100;
        return static_cast<uint32_t>(std::min(v, 31)) << shift;
    };
    return ch(10) | ch(5) | ch(0);
}

// Texture archive: canvases first, then one "3DMa" entry per texture naming its
// canvas (big-endian id after "Canv" at byte 42).
std::vector<uint8_t> texture_archive(const std::vector<std::pair<std::string, Atlas>>& textures)
{
    std::vector<OmtWriterEntry> canvases, materials;
    uint32_t id = 1;
    for (const auto& [name, atlas] : textures) {
        canvases.push_back(atlas.canvas(id, name));
        std::vector<uint8_t> ma(50, 0);
        ma[42] = 'C';
        ma[43] = 'a';
        ma[44] = 'n';
        ma[45] = 'v';
        ma[49] = static_cast<uint8_t>(id);
        materials.push_back({"3DMa", id, name, std::move(ma)});
        ++id;
    }
    canvases.insert(canvases.end(), materials.begin(), materials.end());
    return write_omt(canvases);
}

// ---- meshes ----

struct Vec3 {
    double x, y, z;
};

class MeshBuilder {
public:
    // One face: corners in counter-clockwise order seen from outside, the first
    // at the texture cell's lower left (lower right when mirrored); `bone` 0 is
    // "root", 1 is "arm".
    void quad(std::array<Vec3, 4> p, Vec3 normal, const Cell& cell, int bone, bool mirrored = false)
    {
        const double inset = cell.detailed ? 0.5 : 5.5;
        double u0 = (cell.col * kCell + inset) / kAtlas, u1 = (cell.col * kCell + kCell - inset) / kAtlas;
        if (mirrored) std::swap(u0, u1);
        const double v0 = (cell.row * kCell + inset) / kAtlas, v1 = (cell.row * kCell + kCell - inset) / kAtlas;
        // Canvas rows run downwards: the face's lower edge takes the cell's lower rows.
        const std::array<std::array<double, 2>, 4> uv = {{{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}}};
        const auto first = static_cast<double>(vertices_.size());
        for (int k = 0; k < 4; ++k)
            vertices_.push_back(model_node({{"Position", gi::fixed(10, {p[k].x, p[k].y, p[k].z})},
                                            {"BoneWeights", gi::fixed(12, {255, 0, 0, 0})},
                                            {"BoneIndices", gi::fixed(12, {double(bone), 0, 0, 0})},
                                            {"Normal", gi::fixed(10, {normal.x, normal.y, normal.z})},
                                            {"TextureCoordinates0", gi::fixed(10, {uv[k][0], uv[k][1]})}}));
        for (double i : {0.0, 1.0, 2.0, 0.0, 2.0, 3.0}) indices_.push_back(first + i);
    }

    // An axis-aligned box from `lo` to `hi`; front is the -y face. Both side
    // faces show their cell's right half toward the back.
    struct BoxCells {
        Cell front, back, side, top, bottom;
    };
    void box(Vec3 lo, Vec3 hi, const BoxCells& c, int bone)
    {
        const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
        quad({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -1, 0}, c.front, bone);
        quad({{{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}}, {0, 1, 0}, c.back, bone);
        quad({{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, {1, 0, 0}, c.side, bone);
        quad({{{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}}, {-1, 0, 0}, c.side, bone, true);
        quad({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 0, 1}, c.top, bone);
        quad({{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}}, {0, 0, -1}, c.bottom, bone);
    }

    // A prism of `sides` sides around the y axis (radius r, from y0 to y1): a coin, a nut.
    void prism(int sides, double r, double y0, double y1, double turn, const Cell& face, const Cell& rim)
    {
        constexpr double kPi = 3.14159265358979323846;
        std::vector<Vec3> ring;
        for (int k = 0; k < sides; ++k) {
            const double a = turn + 2 * kPi * k / sides;
            ring.push_back({r * std::cos(a), 0, r * std::sin(a)});
        }
        for (int k = 0; k < sides; ++k) {
            const Vec3 a = ring[size_t(k)], b = ring[size_t((k + 1) % sides)];
            const double mx = (a.x + b.x) / 2, mz = (a.z + b.z) / 2, len = std::sqrt(mx * mx + mz * mz);
            quad({{{b.x, y0, b.z}, {a.x, y0, a.z}, {a.x, y1, a.z}, {b.x, y1, b.z}}}, {mx / len, 0, mz / len}, rim, 0);
            // Both faces as thin wedges from the centre, so the texture's middle is the face's middle.
            quad({{{0, y0, 0}, {a.x, y0, a.z}, {b.x, y0, b.z}, {0, y0, 0}}}, {0, -1, 0}, face, 0);
            quad({{{0, y1, 0}, {b.x, y1, b.z}, {a.x, y1, a.z}, {0, y1, 0}}}, {0, 1, 0}, face, 0);
        }
    }

    // A double pyramid along z (a gem): four upper and four lower faces.
    void gem(double r, double h, const Cell& light, const Cell& dark)
    {
        const Vec3 top{0, 0, h}, bottom{0, 0, -h};
        const Vec3 ring[4] = {{r, 0, 0}, {0, r, 0}, {-r, 0, 0}, {0, -r, 0}};
        for (int k = 0; k < 4; ++k) {
            const Vec3 a = ring[k], b = ring[(k + 1) % 4];
            const Vec3 n{(a.x + b.x) / 2, (a.y + b.y) / 2, 0.5};
            quad({{a, b, top, top}}, n, k % 2 ? dark : light, 0);
            quad({{b, a, bottom, bottom}}, {n.x, n.y, -0.5}, k % 2 ? light : dark, 0);
        }
    }

    GrannyNodePtr mesh(const std::string& name, const GrannyNodePtr& material, std::vector<std::string> bones) const
    {
        const auto triangles = static_cast<int64_t>(indices_.size() / 3);
        auto topology = model_node({{"Groups", gi::objects({model_node({{"MaterialIndex", gi::integer(0)},
                                                                        {"TriFirst", gi::integer(0)},
                                                                        {"TriCount", gi::integer(triangles)}})})},
                                    {"Indices", gi::ints(indices_)}});
        std::vector<GrannyNodePtr> bindings;
        for (std::string& b : bones) bindings.push_back(model_node({{"BoneName", gi::text(std::move(b))}}));
        return model_node({{"Name", gi::text(name)},
                           {"PrimaryVertexData", gi::ref(model_node({{"Vertices", gi::variant_objects(vertices_)}}))},
                           {"PrimaryTopology", gi::ref(topology)},
                           {"MaterialBindings", gi::objects({model_node({{"Material", gi::ref(material)}})})},
                           {"BoneBindings", gi::objects(std::move(bindings))}});
    }

private:
    std::vector<GrannyNodePtr> vertices_;
    std::vector<double> indices_;
};

GrannyNodePtr bone(std::string name, int64_t parent, double z)
{
    GrannyTransform local;
    local.flags = 1;
    local.position = {0, 0, parent < 0 ? 0.0f : static_cast<float>(z)};
    return model_node({{"Name", gi::text(std::move(name))},
                       {"ParentIndex", gi::integer(parent)},
                       {"Transform", gi::transform(local)},
                       {"InverseWorldTransform", gi::fixed(10, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -z, 1})}});
}

// The head's bone stands at the neck.
constexpr double kNeck = 1.3;

std::vector<uint8_t> model_file(const std::string& name, const MeshBuilder& builder, bool with_head_bone,
                                bool compressed)
{
    auto material = model_node({{"Name", gi::text("body")},
                                {"Texture", gi::ref(model_node({{"FromFileName", gi::text("art\\Body.tga")}}))},
                                {"Maps", gi::objects({})}});
    std::vector<GrannyNodePtr> bones{bone("root", -1, 0)};
    std::vector<std::string> bound{"root"};
    if (with_head_bone) {
        bones.push_back(bone("arm", 0, kNeck));
        bound.emplace_back("arm");
    }
    auto skeleton = model_node({{"Name", gi::text("skel")}, {"Bones", gi::objects(bones)}});
    auto mesh = builder.mesh(name, material, bound);
    auto model = model_node({{"Name", gi::text(name)},
                             {"Skeleton", gi::ref(skeleton)},
                             {"MeshBindings", gi::objects({model_node({{"Mesh", gi::ref(mesh)}})})},
                             {"InitialPlacement", gi::transform(GrannyTransform::identity())}});
    return build_granny_file(model_node({{"FromFileName", gi::text(name + ".max")},
                                         {"Materials", gi::refs({material})},
                                         {"Skeletons", gi::refs({skeleton})},
                                         {"Meshes", gi::refs({mesh})},
                                         {"Models", gi::refs({model})},
                                         {"Animations", gi::refs({})}}),
                             compressed);
}

}  // namespace

namespace {

void add_figure_boxes(MeshBuilder& m)
{
    const MeshBuilder::BoxCells body{kBodyFront, kBodyBack, kBodySide, kBodyEnd, kBodyEnd};
    const MeshBuilder::BoxCells sleeve{kBodySide, kBodyBack, kBodySide, kBodyEnd, kSkin};
    const MeshBuilder::BoxCells head{kHeadFront, kHeadBack, kHeadSide, kHeadTop, kSkin};
    const MeshBuilder::BoxCells skin{kSkin, kSkin, kSkin, kSkin, kSkin};
    const MeshBuilder::BoxCells shoe{kShoe, kShoe, kShoe, kShoe, kShoe};
    m.box({-0.4, -0.2, 0.1}, {0.4, 0.2, kNeck}, body, 0);
    m.box({-0.56, -0.13, 0.55}, {-0.4, 0.13, 1.22}, sleeve, 0);
    m.box({0.4, -0.13, 0.55}, {0.56, 0.13, 1.22}, sleeve, 0);
    // Shoes stick out in front, so a figure seen from the side still shows which way it looks.
    m.box({-0.36, -0.38, 0}, {-0.04, 0.16, 0.12}, shoe, 0);
    m.box({0.04, -0.38, 0}, {0.36, 0.16, 0.12}, shoe, 0);
    m.box({-0.3, -0.27, kNeck + 0.04}, {0.3, 0.27, kFigureHeight}, head, 1);
    m.box({-0.06, -0.37, 1.52}, {0.06, -0.27, 1.64}, skin, 1);  // the nose
}

}  // namespace

std::vector<uint8_t> figure_model_file()
{
    MeshBuilder m;
    add_figure_boxes(m);
    return model_file("figure", m, true, false);
}

std::vector<uint8_t> boat_figure_model_file(double half_width, double half_length)
{
    MeshBuilder m;
    add_figure_boxes(m);
    // A hull around the figure, up to its waist, and a plank rim on top.
    const MeshBuilder::BoxCells wood{kWood, kWood, kWood, kWood, kWood};
    const MeshBuilder::BoxCells rim{kShoe, kShoe, kShoe, kShoe, kShoe};
    const double w = half_width, l = half_length;
    m.box({-w, -l, -0.1}, {w, l, 0.55}, wood, 0);
    m.box({-w - 0.05, -l - 0.05, 0.55}, {w + 0.05, l + 0.05, 0.65}, rim, 0);
    return model_file("boat", m, true, false);
}

std::vector<uint8_t> fish_model_file()
{
    MeshBuilder m;
    const MeshBuilder::BoxCells body{kBodySide, kBodySide, kBodySide, kBodyEnd, kBodyEnd};
    const MeshBuilder::BoxCells fin{kBodyEnd, kBodyEnd, kBodyEnd, kBodyEnd, kBodyEnd};
    const MeshBuilder::BoxCells ink{kShoe, kShoe, kShoe, kShoe, kShoe};
    // Centred on the middle of the figure's height, where a box shows its centre.
    m.box({-0.9, -0.3, 0.65}, {0.5, 0.3, 1.35}, body, 0);
    m.box({-1.1, -0.22, 0.75}, {-0.9, 0.22, 1.25}, body, 0);   // the snout
    m.box({-0.3, -0.06, 1.35}, {0.2, 0.06, 1.55}, fin, 0);     // the back fin
    m.box({-0.83, -0.33, 1.04}, {-0.65, -0.3, 1.22}, ink, 0);  // an eye on each side
    m.box({-0.83, 0.3, 1.04}, {-0.65, 0.33, 1.22}, ink, 0);
    m.box({0.5, -0.12, 0.85}, {0.75, 0.12, 1.15}, fin, 1);  // the tail
    m.box({0.75, -0.08, 0.5}, {1.05, 0.08, 1.5}, fin, 1);
    return model_file("fish", m, true, false);
}

std::vector<uint8_t> robot_model_file()
{
    MeshBuilder m;
    const MeshBuilder::BoxCells metal{kMetal, kMetal, kMetal, kMetal, kMetal};
    const MeshBuilder::BoxCells ink{kShoe, kShoe, kShoe, kShoe, kShoe};
    m.box({-0.5, -0.3, 0.1}, {0.5, 0.3, 1.2}, metal, 0);   // the body
    m.box({-0.35, -0.2, 0}, {0.35, 0.2, 0.1}, ink, 0);     // the base
    m.box({-0.7, -0.12, 0.5}, {-0.5, 0.12, 1.1}, ink, 0);  // the arms
    m.box({0.5, -0.12, 0.5}, {0.7, 0.12, 1.1}, ink, 0);
    m.box({-0.35, -0.3, 1.25}, {0.35, 0.3, 1.75}, metal, 1);  // the head
    m.box({-0.25, -0.36, 1.45}, {-0.08, -0.3, 1.6}, ink, 1);  // its eyes
    m.box({0.08, -0.36, 1.45}, {0.25, -0.3, 1.6}, ink, 1);
    m.box({-0.04, -0.04, 1.75}, {0.04, 0.04, kFigureHeight}, ink, 1);  // the aerial
    return model_file("robot", m, true, false);
}

std::vector<uint8_t> glimp_model_file()
{
    MeshBuilder m;
    const MeshBuilder::BoxCells body{kBodySide, kBodySide, kBodySide, kBodySide, kBodySide};
    const MeshBuilder::BoxCells skin{kSkin, kSkin, kSkin, kSkin, kSkin};
    const MeshBuilder::BoxCells ink{kShoe, kShoe, kShoe, kShoe, kShoe};
    m.box({-0.45, -0.5, 0}, {0.45, 1.0, kGlimpHeight}, body, 0);
    m.box({-0.4, -1.0, 0.05}, {0.4, -0.5, kGlimpHeight - 0.05}, skin, 1);
    // The eyes: a dark band through the head that shows on both sides, and two
    // spots in front, all at half the height.
    m.box({-0.46, -0.9, 0.25}, {0.46, -0.7, 0.45}, ink, 1);
    m.box({-0.3, -1.06, 0.25}, {-0.1, -1.0, 0.45}, ink, 1);
    m.box({0.1, -1.06, 0.25}, {0.3, -1.0, 0.45}, ink, 1);
    return model_file("glimp", m, true, false);
}

std::vector<uint8_t> glimp_standing_model_file()
{
    MeshBuilder m;
    const MeshBuilder::BoxCells body{kBodySide, kBodySide, kBodySide, kBodySide, kBodySide};
    const MeshBuilder::BoxCells ink{kShoe, kShoe, kShoe, kShoe, kShoe};
    for (const double x : {-0.42, 0.22})
        for (const double y : {-0.4, 0.7}) m.box({x, y, -kGlimpLegs}, {x + 0.2, y + 0.2, 0.0}, ink, 0);
    m.box({-0.1, 1.0, 0.45}, {0.1, 1.3, 0.6}, body, 0);  // the tail, level with the back
    return model_file("standing", m, true, false);
}

std::vector<uint8_t> bowling_ball_model_file()
{
    MeshBuilder m;
    const MeshBuilder::BoxCells metal{kMetal, kMetal, kMetal, kMetal, kMetal};
    const MeshBuilder::BoxCells ink{kShoe, kShoe, kShoe, kShoe, kShoe};
    // Three boxes through one another round out a cube.
    m.box({-0.5, -0.3, 0.2}, {0.5, 0.3, 0.8}, metal, 0);
    m.box({-0.3, -0.5, 0.2}, {0.3, 0.5, 0.8}, metal, 0);
    m.box({-0.3, -0.3, 0.0}, {0.3, 0.3, 1.0}, metal, 0);
    for (const double x : {-0.17, 0.05}) m.box({x, -0.52, 0.58}, {x + 0.12, -0.5, 0.7}, ink, 0);
    m.box({-0.06, -0.52, 0.36}, {0.06, -0.5, 0.48}, ink, 0);
    return model_file("ball", m, true, false);
}

std::optional<std::vector<uint8_t>> own_model_file(std::string_view character)
{
    if (character == "bowlingwob") return bowling_ball_model_file();
    if (character == "glimp") return glimp_model_file();
    if (character == "qjboat") return boat_figure_model_file();
    if (character == "kelpbot") return robot_model_file();
    // The rowboat game's boat turns side on as it rows: long from bow to stern,
    // it then spans most of its 100 x 60 box (about 4 units at the box's scale).
    if (character == "rowboat") return boat_figure_model_file(0.65, 1.9);
    if (character == "fish01") return fish_model_file();
    return std::nullopt;
}

std::vector<uint8_t> figure_idle_file()
{
    auto curve = model_node({{"Degree", gi::integer(1)},
                             {"Knots", gi::reals({0, 1, 2})},
                             {"Controls", gi::reals({-0.06, 0, kNeck, 0.06, 0, kNeck, -0.06, 0, kNeck})}});
    auto track = model_node({{"Name", gi::text("arm")}, {"PositionCurve", gi::ref(curve)}});
    auto group = model_node({{"Name", gi::text("figure")}, {"TransformTracks", gi::objects({track})}});
    auto anim = model_node({{"Name", gi::text("idle1")},
                            {"Duration", gi::real(2)},
                            {"TimeStep", gi::real(1.0 / 30)},
                            {"TrackGroups", gi::refs({group})}});
    return build_granny_file(
        model_node({{"FromFileName", gi::text("figure_idle1.max")}, {"Animations", gi::refs({anim})}}), false);
}

std::vector<uint8_t> figure_texture_archive(uint32_t shirt)
{
    const uint32_t skin = rgb555(240, 190, 150), hair = rgb555(90, 50, 20), ink = rgb555(16, 16, 24),
                   shoe = rgb555(50, 40, 40), light = rgb555(250, 245, 220);
    auto atlas = [&](bool eyes_shut) {
        Atlas a;
        // Front: the shirt with a light belly patch and a belt; the back is darker and plain.
        a.fill(kBodyFront, shirt);
        a.rect(kBodyFront, 4, 2, 8, 9, light);
        a.rect(kBodyFront, 0, 13, 16, 2, ink);
        a.fill(kBodyBack, scaled(shirt, 55));
        a.fill(kBodySide, scaled(shirt, 80));
        a.fill(kBodyEnd, scaled(shirt, 40));
        // Face: hair on top, two eyes (lines when shut) and a mouth.
        a.fill(kHeadFront, skin);
        a.rect(kHeadFront, 0, 0, 16, 4, hair);
        if (eyes_shut) {
            a.rect(kHeadFront, 3, 7, 3, 1, ink);
            a.rect(kHeadFront, 10, 7, 3, 1, ink);
        } else {
            a.rect(kHeadFront, 3, 5, 3, 4, ink);
            a.rect(kHeadFront, 10, 5, 3, 4, ink);
        }
        a.rect(kHeadFront, 5, 11, 6, 2, rgb555(180, 40, 40));
        a.fill(kHeadSide, skin);
        a.rect(kHeadSide, 0, 0, 16, 7, hair);
        a.rect(kHeadSide, 10, 0, 6, 16, hair);  // the hair reaches down the back of the head
        a.fill(kHeadBack, hair);
        a.fill(kHeadTop, hair);
        a.fill(kSkin, skin);
        a.fill(kShoe, shoe);
        a.fill(kWood, rgb555(170, 110, 50));
        a.fill(kMetal, rgb555(175, 185, 195));
        return a;
    };
    return texture_archive({{"Body", atlas(false)}, {"blink", atlas(true)}});
}

uint32_t figure_shirt(std::string_view character)
{
    // The hub's kim keeps her red shirt; every other name gets one of a few clear colours.
    static constexpr std::array<uint32_t, 8> kShirts = {
        rgb555(220, 80, 60),  rgb555(60, 120, 220), rgb555(60, 170, 80),   rgb555(230, 170, 40),
        rgb555(150, 80, 200), rgb555(40, 170, 170), rgb555(230, 110, 170), rgb555(120, 120, 120)};
    if (character == "kim") return kShirts[0];
    if (character == "fish01") return rgb555(250, 140, 40);  // a goldfish
    uint32_t h = 2166136261u;
    for (char ch : character) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    return kShirts[1 + h % (kShirts.size() - 1)];
}

ItemShape item_shape_for_folder(std::string_view folder)
{
    if (folder == "Booty") return ItemShape::Coin;
    if (folder == "Keys") return ItemShape::Key;
    if (folder == "Parts" || folder == "Gear") return ItemShape::Nut;
    if (folder == "PowerUps" || folder == "Gadgets") return ItemShape::Gem;
    return ItemShape::Crate;
}

std::vector<uint8_t> item_model_file(ItemShape shape, bool compressed)
{
    MeshBuilder m;
    const MeshBuilder::BoxCells plain{kItemFace, kItemFace, kItemRim, kItemRim, kItemRim};
    const MeshBuilder::BoxCells crate{kCrateFace, kCrateFace, kCrateFace, kCrateFace, kCrateFace};
    const MeshBuilder::BoxCells dark{kItemRim, kItemRim, kItemDark, kItemDark, kItemDark};
    switch (shape) {
        case ItemShape::Coin:
            m.prism(12, 1.0, -0.12, 0.12, 0, kItemFace, kItemRim);
            break;
        case ItemShape::Nut:
            m.prism(6, 1.0, -0.3, 0.3, 0.5235987755982988, kItemFace, kItemRim);
            break;
        case ItemShape::Gem:
            m.gem(0.8, 1.0, kItemFace, kItemRim);
            break;
        case ItemShape::Key:
            m.box({-0.9, -0.12, 0.25}, {-0.2, 0.12, 0.95}, plain, 0);  // the bow
            m.box({-0.2, -0.1, 0.5}, {0.95, 0.1, 0.7}, dark, 0);       // the shaft
            m.box({0.55, -0.1, 0.05}, {0.7, 0.1, 0.5}, dark, 0);       // the bit
            m.box({0.8, -0.1, 0.15}, {0.95, 0.1, 0.5}, dark, 0);
            break;
        case ItemShape::Crate:
            m.box({-0.8, -0.8, -0.8}, {0.8, 0.8, 0.8}, crate, 0);
            break;
    }
    return model_file("item", m, false, compressed);
}

std::vector<uint8_t> item_texture_archive(ItemShape shape)
{
    struct Colours {
        uint32_t face, rim;
    };
    const Colours c = [&]() -> Colours {
        switch (shape) {
            case ItemShape::Key:
                return {rgb555(230, 230, 240), rgb555(150, 150, 170)};
            case ItemShape::Nut:
                return {rgb555(170, 180, 190), rgb555(100, 110, 120)};
            case ItemShape::Gem:
                return {rgb555(80, 230, 250), rgb555(30, 140, 200)};
            case ItemShape::Crate:
                return {rgb555(200, 150, 90), rgb555(140, 90, 40)};
            case ItemShape::Coin:
                break;
        }
        return {rgb555(250, 210, 40), rgb555(190, 140, 20)};  // gold
    }();
    const uint32_t face = c.face, rim = c.rim;
    Atlas a;
    a.fill(kItemFace, face);
    a.fill(kItemRim, rim);
    a.fill(kItemDark, scaled(rim, 60));
    a.fill(kCrateFace, face);
    a.rect(kCrateFace, 0, 0, 16, 2, rim);
    a.rect(kCrateFace, 0, 14, 16, 2, rim);
    a.rect(kCrateFace, 7, 0, 2, 16, rim);
    return texture_archive({{"Body", a}});
}

std::vector<uint8_t> shadow_archive()
{
    // One pixel per unit of the plane; black (red 0) is shadow, the keyed rest is clear.
    constexpr uint16_t w = 107, h = 100;
    constexpr uint32_t key = rgb555(255, 0, 255);
    CanvasContent c;
    c.width = w;
    c.height = h;
    c.color_key = key;
    c.values.assign(size_t{w} * h, key);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, rx = 26, ry = 17;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) c.values[size_t(y) * w + size_t(x)] = rgb555(0, 0, 0);
        }
    return write_omt({{"Canv", 1, "shadow", write_canvas(c)}});
}

}  // namespace vask
