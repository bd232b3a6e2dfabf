// Writes Granny 2 files for tests and benchmarks: sections of laid-out
// objects with their type definitions, pointers as relocations, each section
// stored plain or Oodle0-compressed.
//
// Two levels: raw blocks, words and pointers (for damaged or unusual files),
// and GrannyNode trees laid out with types worked out from their fields.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "granny/container.hpp"
#include "granny/oodle0.hpp"
#include "granny/value.hpp"
#include "tools/oodle0_encoder.hpp"

namespace vask {

struct GrannyNode;
using GrannyNodePtr = std::shared_ptr<GrannyNode>;

// One member value of a node, with the member kind it is written as.
struct GrannyItem {
    enum class Form { Null, Int, Real, String, Transform, Ref, Inline, Fixed, Prims, Objects, Refs, VariantObjects };
    Form form = Form::Null;
    uint32_t kind = 2;  // member kind code
    int64_t int_value = 0;
    double real_value = 0;  // Real; Fixed and Prims use `values`
    std::string text;
    GrannyTransform transform;
    std::vector<double> values;        // Fixed (array count = size) and Prims (reference to array)
    std::vector<GrannyNodePtr> nodes;  // Ref / Inline: one; Objects / Refs: the elements (null = no pointer in Refs)
};

struct GrannyNode {
    std::vector<std::pair<std::string, GrannyItem>> fields;

    GrannyNode& set(std::string name, GrannyItem item)
    {
        fields.emplace_back(std::move(name), std::move(item));
        return *this;
    }
};

GrannyNodePtr make_node();

// Item factories.
namespace gi {
GrannyItem null();
GrannyItem integer(int64_t v, uint32_t kind = 19);
GrannyItem real(double v, uint32_t kind = 10);
GrannyItem text(std::string s);
GrannyItem transform(const GrannyTransform& t);
GrannyItem ref(GrannyNodePtr node);
GrannyItem inline_node(GrannyNodePtr node);
GrannyItem fixed(uint32_t kind, std::vector<double> values);  // a member with array count = values.size()
GrannyItem reals(std::vector<double> values);                 // reference to an array of 32-bit floats
GrannyItem ints(std::vector<double> values, uint32_t kind = 19);
GrannyItem objects(std::vector<GrannyNodePtr> nodes);  // reference to an array of inline elements
GrannyItem refs(std::vector<GrannyNodePtr> nodes);     // array of references
// Reference to a variant array: the element type travels with the value, so nodes of one type may
// hold element lists of different shapes (vertex formats).
GrannyItem variant_objects(std::vector<GrannyNodePtr> nodes);
}  // namespace gi

class GrannyBuilder {
public:
    explicit GrannyBuilder(uint32_t section_count = 1);

    // Raw level. Blocks are zero-filled; offsets are in the section's expanded data.
    Reference alloc(uint32_t section, uint32_t size, uint32_t align = 4);
    void put_u8(Reference at, uint8_t v);
    void put_u16(Reference at, uint16_t v);
    void put_u32(Reference at, uint32_t v);
    void put_f32(Reference at, float v);
    void put_bytes(Reference at, std::span<const uint8_t> bytes);
    void pointer(Reference at, Reference target);
    Reference add_string(uint32_t section, std::string_view latin1);

    struct Member {
        uint32_t kind = 0;
        std::string name;
        std::optional<Reference> type;
        int32_t count = 0;
    };
    // Member records plus the terminating zero record.
    Reference add_type(uint32_t section, const std::vector<Member>& members);
    void set_root(Reference type, Reference object);

    // Node level: lays out the tree in `section` and makes it the root.
    Reference write_root(const GrannyNodePtr& root, uint32_t section = 0);
    Reference write_node(const GrannyNodePtr& node, uint32_t section = 0);
    Reference type_of(const GrannyNodePtr& node, uint32_t section = 0);

    // Stores a section Oodle0-compressed; stops default to a third and two thirds of its size.
    void compress(uint32_t section, std::optional<std::pair<uint32_t, uint32_t>> stops = std::nullopt,
                  const Oodle0Params& params = oodle0_default_params());

    std::vector<uint8_t>& data(uint32_t section) { return sections_[section].data; }
    std::vector<Relocation>& relocations(uint32_t section) { return sections_[section].relocations; }
    uint32_t section_count() const { return static_cast<uint32_t>(sections_.size()); }

    // The whole file: 72-byte header, section table, section data, relocation tables.
    std::vector<uint8_t> build() const;

    static constexpr uint32_t kHeaderSize = 72;

private:
    struct Section {
        std::vector<uint8_t> data;
        std::vector<Relocation> relocations;
        bool compressed = false;
        uint32_t stop0 = 0;
        uint32_t stop1 = 0;
        Oodle0Params params;
    };
    struct Layout {
        Member member;
        uint32_t size = 0;
    };

    Layout layout_of(const std::pair<std::string, GrannyItem>& field, uint32_t section);
    uint32_t size_of_type(Reference type) const;
    void write_fields(const GrannyNodePtr& node, Reference at, uint32_t section);
    void write_item(const GrannyItem& item, const Layout& layout, Reference at, uint32_t section);
    void write_prim(uint32_t kind, double v, Reference at);
    Reference name_string(uint32_t section, const std::string& name);
    Reference prim_type(uint32_t kind, uint32_t section);

    std::vector<Section> sections_;
    Reference root_type_;
    Reference root_object_;
    std::map<std::pair<const GrannyNode*, uint32_t>, Reference> written_;
    std::map<std::pair<const GrannyNode*, uint32_t>, Reference> types_;
    std::map<std::string, Reference> type_by_signature_;
    std::map<std::pair<uint32_t, std::string>, Reference> names_;
    std::unordered_map<Reference, uint32_t, ReferenceHash> type_sizes_;
    std::unordered_map<Reference, std::vector<Member>, ReferenceHash> type_members_;
    std::vector<const GrannyNode*> typing_;
};

// A small skinned character: two bones ("root", "arm"), one skinned mesh and one rigid mesh bound to
// "arm", materials with textures "art\Body.tga" (with a nested "Bump" map) and "maps/eye.old.tga",
// one model, art-tool info.
GrannyNodePtr sample_model_tree();
// An animation file: one animation "wave" with a track group whose tracks use curves of degrees 0 to 3.
GrannyNodePtr sample_animation_tree();
// A model for load benchmarks: `bones` bones, one skinned mesh of `triangles` triangles, `animations`
// animations with one track per bone.
GrannyNodePtr synthetic_model_tree(uint32_t triangles, uint32_t bones, uint32_t animations);
// A whole file holding `root` in one section, compressed or not.
std::vector<uint8_t> build_granny_file(const GrannyNodePtr& root, bool compressed);

}  // namespace vask
