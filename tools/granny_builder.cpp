/*
 * Builds Granny files in memory, either from raw calls that place bytes and pointers or from a
 * tree of nodes with named, typed fields. For a tree, type_of first derives a type record from a
 * node's fields, then write_node reserves room of that size and write_fields fills it, following
 * references as it goes. Places are passed around as section and offset pairs, because the section
 * buffers grow while nodes are being written. Pointers are kept as relocations, and caches of
 * types, names and written nodes make repeated use share one place. Content must be complete
 * before compress picks its default stops, and build then serialises everything. The functions at
 * the end make sample trees to feed this.
 */
#include "tools/granny_builder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "base/bytes.hpp"
#include "tools/oodle0_encoder.hpp"

namespace vask {

namespace {

// Bytes one member of a kind takes inside its object. Kind 9 is 68: a flags word and 16 floats.
// Kind 1 has 0 here because an inline node's size comes from its own type, which layout_of looks
// up instead.
uint32_t element_size(uint32_t kind)
{
    static constexpr uint32_t sizes[23] = {0, 0, 4, 8, 8, 8, 0, 12, 4, 68, 4, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 2, 4};
    if (kind >= 23) throw std::logic_error("member kind out of range");
    return sizes[kind];
}

// Nearest half for the values tests use (normal numbers, zero, infinities, NaN).
uint16_t float_to_half(float f)
{
    const uint32_t b = std::bit_cast<uint32_t>(f);
    const uint32_t sign = (b >> 16) & 0x8000;
    const int32_t exp = static_cast<int32_t>((b >> 23) & 0xFF);
    const uint32_t mant = b & 0x7FFFFF;
    // The top mantissa bits of a NaN may all be zero after the shift, which would turn it into an
    // infinity; setting 0x200 keeps it a NaN.
    if (exp == 0xFF) return static_cast<uint16_t>(sign | 0x7C00 | (mant >> 13) | (mant ? 0x200 : 0));
    // Changes the exponent bias from 127 to 15. For 1.0 the stored exponent is 127, so e is 15 and
    // the result is 15 << 10 = 0x3C00.
    const int32_t e = exp - 127 + 15;
    if (e >= 31) return static_cast<uint16_t>(sign | 0x7C00);
    // Values too small for a normal half become a zero of the same sign; 2^-15 has stored exponent
    // 112, which gives e = 0.
    if (e <= 0) return static_cast<uint16_t>(sign);
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(e) << 10) | (mant >> 13));
}

}  // namespace

GrannyNodePtr make_node()
{
    return std::make_shared<GrannyNode>();
}

namespace gi {
GrannyItem null()
{
    return {};
}
// The kind sets the stored width, the item itself holds the full 64-bit value until write_prim
// narrows it.
GrannyItem integer(int64_t v, uint32_t kind)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Int;
    i.kind = kind;
    i.int_value = v;
    return i;
}
GrannyItem real(double v, uint32_t kind)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Real;
    i.kind = kind;
    i.real_value = v;
    return i;
}
GrannyItem text(std::string s)
{
    GrannyItem i;
    i.form = GrannyItem::Form::String;
    i.kind = 8;
    i.text = std::move(s);
    return i;
}
GrannyItem transform(const GrannyTransform& t)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Transform;
    i.kind = 9;
    i.transform = t;
    return i;
}
// A reference to a node stored elsewhere in the section. The node may be null, in which case the
// pointer stays zero.
GrannyItem ref(GrannyNodePtr node)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Ref;
    i.kind = 2;
    // A null node still takes up the one entry, which write_item relies on when it reads
    // nodes.at(0).
    i.nodes = {std::move(node)};
    return i;
}
// The node's fields are laid out inside the parent's own bytes, so unlike ref this needs a real
// node: its type decides how much room the parent takes.
GrannyItem inline_node(GrannyNodePtr node)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Inline;
    i.kind = 1;
    i.nodes = {std::move(node)};
    return i;
}
// A fixed-length array stored in place. The number of values becomes part of the type, so nodes
// whose arrays differ in length get different types.
GrannyItem fixed(uint32_t kind, std::vector<double> values)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Fixed;
    i.kind = kind;
    i.values = std::move(values);
    return i;
}
GrannyItem reals(std::vector<double> values)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Prims;
    // For this form the kind is that of the array's elements; layout_of gives the member itself
    // kind 3 and points it at a one-member type for the elements.
    i.kind = 10;
    i.values = std::move(values);
    return i;
}
GrannyItem ints(std::vector<double> values, uint32_t kind)
{
    GrannyItem i = reals(std::move(values));
    i.kind = kind;
    return i;
}
// The elements lie back to back in one block with the type of the first one, so they must share a
// shape and none may be null.
GrannyItem objects(std::vector<GrannyNodePtr> nodes)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Objects;
    i.kind = 3;
    i.nodes = std::move(nodes);
    return i;
}
// An array of pointers, one per node. Null entries are allowed and count towards the length.
GrannyItem refs(std::vector<GrannyNodePtr> nodes)
{
    GrannyItem i;
    i.form = GrannyItem::Form::Refs;
    i.kind = 4;
    i.nodes = std::move(nodes);
    return i;
}
// Like objects, but the element type is stored in the data beside the count instead of in the
// parent's type. Two parents can then share a type while their elements differ in shape.
GrannyItem variant_objects(std::vector<GrannyNodePtr> nodes)
{
    GrannyItem i;
    i.form = GrannyItem::Form::VariantObjects;
    i.kind = 7;
    i.nodes = std::move(nodes);
    return i;
}
}  // namespace gi

// The number of sections is fixed here; the calls that place data go through sections_.at and
// throw std::out_of_range for a section beyond it.
GrannyBuilder::GrannyBuilder(uint32_t section_count) : sections_(section_count) {}

// Pads the section to the alignment, appends size zero bytes and returns where they start. With 5
// bytes present and align 4 the new block starts at 8. Writers depend on the zero fill for null
// pointers, string ends and the last record of a type. It may move the buffer, so hold on to the
// Reference and not to a pointer into data.
Reference GrannyBuilder::alloc(uint32_t section, uint32_t size, uint32_t align)
{
    auto& d = sections_.at(section).data;
    while (d.size() % align != 0) d.push_back(0);
    const Reference at{section, static_cast<uint32_t>(d.size())};
    d.resize(d.size() + size, 0);
    return at;
}

void GrannyBuilder::put_u8(Reference at, uint8_t v)
{
    sections_.at(at.section).data.at(at.offset) = v;
}
void GrannyBuilder::put_u16(Reference at, uint16_t v)
{
    auto& d = sections_.at(at.section).data;
    // Adding in 64 bits keeps an offset close to 0xFFFFFFFF from wrapping round and passing the
    // check.
    if (uint64_t{at.offset} + 2 > d.size()) throw std::out_of_range("put_u16");
    store_le<uint16_t>(d.data() + at.offset, v);
}
void GrannyBuilder::put_u32(Reference at, uint32_t v)
{
    auto& d = sections_.at(at.section).data;
    if (uint64_t{at.offset} + 4 > d.size()) throw std::out_of_range("put_u32");
    store_le<uint32_t>(d.data() + at.offset, v);
}
void GrannyBuilder::put_f32(Reference at, float v)
{
    put_u32(at, std::bit_cast<uint32_t>(v));
}
void GrannyBuilder::put_bytes(Reference at, std::span<const uint8_t> bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) put_u8(at + static_cast<uint32_t>(i), bytes[i]);
}

void GrannyBuilder::pointer(Reference at, Reference target)
{
    // The relocation is filed under the section that holds the pointer, while the target may lie
    // in another one. The pointer's own bytes are left as they are; the target goes out in the
    // relocation table that build writes.
    sections_.at(at.section).relocations.push_back({at.offset, target});
}

Reference GrannyBuilder::add_string(uint32_t section, std::string_view latin1)
{
    // The extra byte is the terminating zero, already there from alloc. Alignment 1 packs strings
    // tightly, and the next aligned alloc makes up the difference.
    const Reference at = alloc(section, static_cast<uint32_t>(latin1.size() + 1), 1);
    for (size_t i = 0; i < latin1.size(); ++i) put_u8(at + static_cast<uint32_t>(i), static_cast<uint8_t>(latin1[i]));
    return at;
}

// Member names are stored once per section and shared between types. Text values in nodes go
// straight to add_string and get a copy for each use.
Reference GrannyBuilder::name_string(uint32_t section, const std::string& name)
{
    auto key = std::make_pair(section, name);
    if (auto it = names_.find(key); it != names_.end()) return it->second;
    const Reference at = add_string(section, name);
    names_.emplace(key, at);
    return at;
}

// Writes one 32-byte record per member: kind at 0, name pointer at 4, type pointer at 8, count at
// 12, the rest zero. The one record more than there are members stays zero, and its kind 0 ends
// the list. Two members therefore take 96 bytes.
Reference GrannyBuilder::add_type(uint32_t section, const std::vector<Member>& members)
{
    const Reference at = alloc(section, static_cast<uint32_t>(32 * (members.size() + 1)));
    for (size_t i = 0; i < members.size(); ++i) {
        const Reference rec = at + static_cast<uint32_t>(32 * i);
        put_u32(rec, members[i].kind);
        // name_string may grow the section in the middle of this loop, which is harmless because
        // rec is an offset and the block was reserved in full beforehand.
        if (!members[i].name.empty()) pointer(rec + 4, name_string(section, members[i].name));
        if (members[i].type) pointer(rec + 8, *members[i].type);
        put_u32(rec + 12, static_cast<uint32_t>(members[i].count));
    }
    return at;
}

void GrannyBuilder::set_root(Reference type, Reference object)
{
    root_type_ = type;
    root_object_ = object;
}

// Gives the one-member type that describes an element of a plain array, made once per kind and
// section. The "prim:" prefix keeps its signature apart from those of nodes, which matters because
// type_of expects an entry in type_members_ for each signature it finds, and none is made here.
Reference GrannyBuilder::prim_type(uint32_t kind, uint32_t section)
{
    const std::string sig = fmt::format("prim:{}:{}", section, kind);
    if (auto it = type_by_signature_.find(sig); it != type_by_signature_.end()) return it->second;
    const Reference t = add_type(section, {{kind, kind == 10 || kind == 21 ? "Real" : "Int", std::nullopt, 0}});
    type_by_signature_.emplace(sig, t);
    type_sizes_[t] = element_size(kind);
    return t;
}

uint32_t GrannyBuilder::size_of_type(Reference type) const
{
    // Sizes are recorded by prim_type and type_of; a type made directly with add_type has none,
    // and asking for it throws.
    return type_sizes_.at(type);
}

// Works out a field's member record and the bytes it takes in its object. This can add types to
// the section as a side effect. Both type_of and write_fields call it, and the second call gets
// the same types back from the cache, so sizes and offsets agree.
GrannyBuilder::Layout GrannyBuilder::layout_of(const std::pair<std::string, GrannyItem>& field, uint32_t section)
{
    const std::string& name = field.first;
    const GrannyItem& item = field.second;
    Layout l;
    l.member.name = name;
    l.member.kind = item.kind;
    using F = GrannyItem::Form;
    auto first_node = [&]() -> GrannyNodePtr {
        // The member's type comes from the first node that is not null; with none, the type is
        // left open and type_of may fill it in later.
        for (const auto& n : item.nodes)
            if (n) return n;
        return nullptr;
    };
    switch (item.form) {
        case F::Null:
            // A null field is described like a reference without a target, so a node with a null
            // here can share a type with one that has a reference in the same place.
            l.member.kind = 2;
            l.size = 4;
            break;
        case F::Int:
        case F::Real:
        case F::String:
        case F::Transform:
            l.size = element_size(item.kind);
            break;
        case F::Ref:
            if (auto n = first_node()) l.member.type = type_of(n, section);
            l.size = 4;
            break;
        case F::Inline:
            l.member.type = type_of(item.nodes.at(0), section);
            l.size = size_of_type(*l.member.type);
            break;
        case F::Fixed:
            l.member.count = static_cast<int32_t>(item.values.size());
            // Three floats give count 3 and 12 bytes. An empty list has count 0 but still takes
            // the room of one element.
            l.size = element_size(item.kind) * static_cast<uint32_t>(std::max<size_t>(item.values.size(), 1));
            break;
        case F::Prims:
            l.member.kind = 3;
            l.member.type = prim_type(item.kind, section);
            l.size = 8;
            break;
        case F::Objects:
        case F::Refs:
            if (auto n = first_node()) l.member.type = type_of(n, section);
            l.size = 8;
            break;
        case F::VariantObjects:
            // A type pointer, a count and a block pointer. The element type is not looked up here,
            // so type_of does not descend into variant elements.
            l.size = 12;
            break;
    }
    return l;
}

// Returns the type record for a node's shape, creating it when no earlier node had that shape. The
// cache is keyed by the node's address, so nodes must outlive the builder's use of them and keep
// their fields unchanged once they have been typed.
Reference GrannyBuilder::type_of(const GrannyNodePtr& node, uint32_t section)
{
    const auto key = std::make_pair(static_cast<const GrannyNode*>(node.get()), section);
    if (auto it = types_.find(key); it != types_.end()) return it->second;
    // typing_ holds the chain of nodes whose types are being worked out. Meeting one of them again
    // would recurse without end. A node used twice on separate branches is fine, because the first
    // use has finished and is found in types_.
    if (std::find(typing_.begin(), typing_.end(), node.get()) != typing_.end()) {
        throw std::logic_error("node types form a cycle; lay such files out with the raw calls");
    }
    typing_.push_back(node.get());
    std::vector<Layout> layouts;
    for (const auto& f : node->fields) layouts.push_back(layout_of(f, section));
    typing_.pop_back();

    // Nodes of one shape share one type, so that the reader sees one object per place.
    std::string sig = fmt::format("node:{}", section);
    uint32_t size = 0;
    for (const auto& l : layouts) {
        // A field of three floats named Position adds "|Position:10:3:12". The target type is left
        // out, since a null reference has none, so nodes that match here must use a field of the
        // same name for targets of one shape.
        sig += fmt::format("|{}:{}:{}:{}", l.member.name, l.member.kind, l.member.count, l.size);
        // Fields are packed without padding, and write_fields steps by the same sizes.
        size += l.size;
    }
    Reference t;
    if (auto it = type_by_signature_.find(sig); it != type_by_signature_.end()) {
        t = it->second;
        // A member whose first user had no target type takes the first one seen.
        auto& members = type_members_.at(t);
        for (size_t i = 0; i < members.size(); ++i) {
            if (!members[i].type && layouts[i].member.type) {
                members[i].type = layouts[i].member.type;
                // The record is already in the section with a zero type pointer, so adding a
                // relocation is enough. In sample_model_tree the bump material is typed first with
                // no maps; the body material has the same signature and does have one, so member 2
                // gets its type at t + 72.
                pointer(t + static_cast<uint32_t>(32 * i + 8), *layouts[i].member.type);
            }
        }
    } else {
        std::vector<Member> members;
        for (const auto& l : layouts) members.push_back(l.member);
        t = add_type(section, members);
        type_by_signature_.emplace(sig, t);
        type_sizes_[t] = size;
        type_members_[t] = members;
    }
    types_.emplace(key, t);
    return t;
}

// Writes a node once per section and returns its place. Later references to the same node get that
// place, so shared nodes stay shared in the file.
Reference GrannyBuilder::write_node(const GrannyNodePtr& node, uint32_t section)
{
    const auto key = std::make_pair(static_cast<const GrannyNode*>(node.get()), section);
    if (auto it = written_.find(key); it != written_.end()) return it->second;
    const Reference type = type_of(node, section);
    const Reference at = alloc(section, size_of_type(type));
    // The place is recorded before the fields are written, so a reference back to this node from
    // below, possible through variant elements, finds it instead of recursing.
    written_.emplace(key, at);
    write_fields(node, at, section);
    return at;
}

Reference GrannyBuilder::write_root(const GrannyNodePtr& root, uint32_t section)
{
    const Reference at = write_node(root, section);
    // The type comes from the cache filled by write_node.
    set_root(type_of(root, section), at);
    return at;
}

// Stores one number in the width its kind calls for. The caller must have reserved the bytes;
// kinds without a case leave them untouched.
void GrannyBuilder::write_prim(uint32_t kind, double v, Reference at)
{
    switch (kind) {
        case 10:
            put_f32(at, static_cast<float>(v));
            break;
        case 21:
            put_u16(at, float_to_half(static_cast<float>(v)));
            break;
        case 11:
        case 12:
        case 13:
        case 14:
            // Going through int64_t gives negative values their two's complement bits: -1 becomes
            // 0xFF here and 0xFFFFFFFF for the 4-byte kinds. Converting a negative double straight
            // to an unsigned type is undefined.
            put_u8(at, static_cast<uint8_t>(static_cast<int64_t>(v)));
            break;
        case 15:
        case 16:
        case 17:
        case 18:
            put_u16(at, static_cast<uint16_t>(static_cast<int64_t>(v)));
            break;
        case 19:
        case 20:
            put_u32(at, static_cast<uint32_t>(static_cast<int64_t>(v)));
            break;
        default:
            break;
    }
}

// Writes the fields one after the other from a place where the type's full size is already
// reserved. Anything a field points to is allocated behind it in the section, so the offsets here
// do not move.
void GrannyBuilder::write_fields(const GrannyNodePtr& node, Reference at, uint32_t section)
{
    uint32_t offset = 0;
    for (const auto& f : node->fields) {
        const Layout l = layout_of(f, section);
        write_item(f.second, l, at + offset, section);
        offset += l.size;
    }
}

void GrannyBuilder::write_item(const GrannyItem& item, const Layout& layout, Reference at, uint32_t section)
{
    using F = GrannyItem::Form;
    switch (item.form) {
        case F::Null:
            // The bytes are zero from alloc, and no relocation is added.
            break;
        case F::Int:
            write_prim(item.kind, static_cast<double>(item.int_value), at);
            break;
        case F::Real:
            write_prim(item.kind, item.real_value, at);
            break;
        case F::String:
            pointer(at, add_string(section, item.text));
            break;
        case F::Transform: {
            const auto& t = item.transform;
            put_u32(at, t.flags);
            // Position takes entries 0 to 2, orientation 3 to 6 and the scale and shear matrix 7
            // to 15. With the flags word in front that makes 4 + 16 * 4 = 68 bytes, matching
            // element_size(9).
            float f[16];
            std::copy(t.position.begin(), t.position.end(), f);
            std::copy(t.orientation.begin(), t.orientation.end(), f + 3);
            std::copy(t.scale_shear.begin(), t.scale_shear.end(), f + 7);
            for (uint32_t i = 0; i < 16; ++i) put_f32(at + 4 + 4 * i, f[i]);
            break;
        }
        case F::Ref:
            if (item.nodes.at(0)) pointer(at, write_node(item.nodes[0], section));
            break;
        case F::Inline:
            // The inline copy is not entered in written_, so a reference to the same node
            // elsewhere writes a separate one.
            write_fields(item.nodes.at(0), at, section);
            break;
        case F::Fixed: {
            const uint32_t es = element_size(item.kind);
            for (size_t k = 0; k < item.values.size(); ++k) {
                write_prim(item.kind, item.values[k], at + static_cast<uint32_t>(es * k));
            }
            break;
        }
        case F::Prims: {
            const uint32_t es = element_size(item.kind);
            put_u32(at, static_cast<uint32_t>(item.values.size()));
            // An empty array still gets a pointer, to a block of no bytes, unlike the object
            // arrays below, which leave theirs zero.
            const Reference block = alloc(section, static_cast<uint32_t>(es * item.values.size()));
            for (size_t k = 0; k < item.values.size(); ++k) {
                write_prim(item.kind, item.values[k], block + static_cast<uint32_t>(es * k));
            }
            pointer(at + 4, block);
            break;
        }
        case F::Objects:
        case F::VariantObjects: {
            const bool variant = item.form == F::VariantObjects;
            // A variant array holds its type at 0, count at 4 and block at 8; a plain one holds
            // its count at 0 and block at 4.
            const Reference count_at = variant ? at + 4 : at;
            put_u32(count_at, static_cast<uint32_t>(item.nodes.size()));
            if (item.nodes.empty()) break;
            // The first element's type sets the stride for the whole block. An element of a larger
            // shape would run into the next one.
            const Reference type = type_of(item.nodes[0], section);
            const uint32_t stride = size_of_type(type);
            const Reference block = alloc(section, static_cast<uint32_t>(stride * item.nodes.size()));
            for (size_t i = 0; i < item.nodes.size(); ++i) {
                const Reference el = block + static_cast<uint32_t>(stride * i);
                // Records the element's place inside the array, so that later references point
                // into the block and not at a copy. If the node was written before, emplace keeps
                // the earlier place.
                written_.emplace(std::make_pair(static_cast<const GrannyNode*>(item.nodes[i].get()), section), el);
                write_fields(item.nodes[i], el, section);
            }
            if (variant) pointer(at, type);
            pointer(variant ? at + 8 : at + 4, block);
            break;
        }
        case F::Refs: {
            put_u32(at, static_cast<uint32_t>(item.nodes.size()));
            const Reference block = alloc(section, static_cast<uint32_t>(4 * item.nodes.size()));
            for (size_t i = 0; i < item.nodes.size(); ++i) {
                // Null nodes leave a zero slot. write_node appends behind the block, whose slots
                // keep their offsets.
                if (item.nodes[i]) pointer(block + static_cast<uint32_t>(4 * i), write_node(item.nodes[i], section));
            }
            pointer(at + 4, block);
            break;
        }
    }
    (void)layout;
}

// Only marks the section and stores the settings; the packing is done in build.
void GrannyBuilder::compress(uint32_t section, std::optional<std::pair<uint32_t, uint32_t>> stops,
                             const Oodle0Params& params)
{
    auto& s = sections_.at(section);
    s.compressed = true;
    const auto size = static_cast<uint32_t>(s.data.size());
    // The default stops cut the data as it stands now into thirds: 100 bytes give 33 and 66. Data
    // added later would not move them.
    s.stop0 = stops ? stops->first : size / 3;
    s.stop1 = stops ? stops->second : size / 3 * 2;
    s.params = params;
}

// Lays the file out as header, section table, the data of each section, then the relocations of
// each section. Offsets are worked out in a first pass because the table precedes what it points
// to. The builder is not changed, so build can be called again.
std::vector<uint8_t> GrannyBuilder::build() const
{
    const auto n = static_cast<uint32_t>(sections_.size());
    const uint32_t header_size = kHeaderSize + 44 * n;
    std::vector<std::vector<uint8_t>> stored;
    for (const auto& s : sections_) {
        stored.push_back(s.compressed ? oodle0_compress(s.data, s.stop0, s.stop1, s.params) : s.data);
    }
    ByteWriter w;
    w.put_bytes(kGrannyMagic);
    w.put<uint32_t>(header_size);
    w.put<uint32_t>(0);  // header format
    w.put_zeros(8);
    w.put<uint32_t>(kGrannyRevision);
    w.put_zeros(4);
    w.put<uint32_t>(0);                 // CRC
    w.put<uint32_t>(kHeaderSize - 32);  // section table offset, from byte 32
    w.put<uint32_t>(n);
    w.put<uint32_t>(root_type_.section);
    w.put<uint32_t>(root_type_.offset);
    w.put<uint32_t>(root_object_.section);
    w.put<uint32_t>(root_object_.offset);
    w.put<uint32_t>(0x80000037);  // type tag
    // Reserves the section table, whose entries are filled in by put_at further down.
    w.pad_to(header_size);

    std::vector<uint32_t> data_at(n), reloc_at(n);
    uint64_t pos = header_size;
    for (uint32_t i = 0; i < n; ++i) {
        // Rounds up to a multiple of 4: 101 becomes 104.
        pos = (pos + 3) & ~uint64_t{3};
        data_at[i] = static_cast<uint32_t>(pos);
        pos += stored[i].size();
    }
    for (uint32_t i = 0; i < n; ++i) {
        pos = (pos + 3) & ~uint64_t{3};
        reloc_at[i] = static_cast<uint32_t>(pos);
        // Three 32-bit words per relocation, as written in the last loop.
        pos += 12 * sections_[i].relocations.size();
    }
    for (uint32_t i = 0; i < n; ++i) {
        const auto& s = sections_[i];
        const size_t e = kHeaderSize + 44 * size_t{i};
        // One 44-byte table entry. It gives both the stored and the expanded size, which are equal
        // for a section that is not compressed; the stops are zero in that case.
        const uint32_t words[11] = {s.compressed ? 1u : 0u,
                                    data_at[i],
                                    static_cast<uint32_t>(stored[i].size()),
                                    static_cast<uint32_t>(s.data.size()),
                                    4,
                                    s.compressed ? s.stop0 : 0,
                                    s.compressed ? s.stop1 : 0,
                                    reloc_at[i],
                                    static_cast<uint32_t>(s.relocations.size()),
                                    0,
                                    0};
        for (size_t k = 0; k < 11; ++k) w.put_at<uint32_t>(e + 4 * k, words[k]);
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Fills the gap left by rounding. Data and relocations must be written in the same order
        // as the passes above placed them, or the table's offsets would be wrong.
        w.pad_to(data_at[i]);
        w.put_bytes(stored[i]);
    }
    for (uint32_t i = 0; i < n; ++i) {
        w.pad_to(reloc_at[i]);
        for (const auto& r : sections_[i].relocations) {
            w.put<uint32_t>(r.offset);
            w.put<uint32_t>(r.target.section);
            w.put<uint32_t>(r.target.offset);
        }
    }
    return w.take();
}

namespace {

GrannyNodePtr node(std::initializer_list<std::pair<std::string, GrannyItem>> fields)
{
    auto n = make_node();
    // Field order matters: it is the order of the members in the type and of the bytes in the
    // object.
    for (const auto& f : fields) n->fields.push_back(f);
    return n;
}

std::vector<double> identity16()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// A material names its image through a nested texture node. With no maps the Maps member has no
// element type until a material with maps comes along.
GrannyNodePtr material(std::string name, std::string file, std::vector<GrannyNodePtr> maps)
{
    return node({{"Name", gi::text(std::move(name))},
                 {"Texture", gi::ref(node({{"FromFileName", gi::text(std::move(file))}}))},
                 {"Maps", gi::objects(std::move(maps))}});
}

// Controls holds the same number of values for each knot: 3 for positions, 4 for orientations, 9
// for scale and shear. Two knots with 6 controls thus describe a position curve.
GrannyNodePtr curve(int64_t degree, std::vector<double> knots, std::vector<double> controls)
{
    return node({{"Degree", gi::integer(degree)},
                 {"Knots", gi::reals(std::move(knots))},
                 {"Controls", gi::reals(std::move(controls))}});
}

}  // namespace

// A small character that exercises many of the item forms: two bones, a skinned mesh with wide
// indices, a rigid mesh with 16-bit indices, and a material with a bump map. Nodes such as the
// skeleton and materials are used in several places but end up in the file once.
GrannyNodePtr sample_model_tree()
{
    auto bump = material("bump", "art\\Body_bump.tga", {});
    auto body_mat = material("body", "art\\Body.tga", {node({{"Usage", gi::text("Bump")}, {"Map", gi::ref(bump)}})});
    auto eye_mat = material("eye", "maps/eye.old.tga", {});

    GrannyTransform arm_local;
    arm_local.flags = 1;
    arm_local.position = {0, 2, 0};
    auto root_bone = node({{"Name", gi::text("root")},
                           {"ParentIndex", gi::integer(-1)},
                           {"Transform", gi::transform(GrannyTransform::identity())},
                           {"InverseWorldTransform", gi::fixed(10, identity16())}});
    auto arm_inverse = identity16();
    // Element 13 is the y translation. The arm sits 2 above a root at the origin, so its inverse
    // moves by -2.
    arm_inverse[13] = -2;
    auto arm_bone = node({{"Name", gi::text("arm")},
                          {"ParentIndex", gi::integer(0)},
                          {"Transform", gi::transform(arm_local)},
                          {"InverseWorldTransform", gi::fixed(10, arm_inverse)}});
    auto skeleton = node({{"Name", gi::text("skel")}, {"Bones", gi::objects({root_bone, arm_bone})}});

    std::vector<GrannyNodePtr> skinned_vertices;
    const double quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        // The weights are single bytes that add up to 255: the first two vertices follow the root
        // alone, the others split 128 to 127 between root and arm. The indices refer to the mesh's
        // own bone bindings.
        skinned_vertices.push_back(
            node({{"Position", gi::fixed(10, {quad[i][0], quad[i][1], quad[i][2]})},
                  {"BoneWeights", gi::fixed(12, {i < 2 ? 255.0 : 128.0, i < 2 ? 0 : 127.0, 0, 0})},
                  {"BoneIndices", gi::fixed(12, {0, 1, 0, 0})},
                  {"Normal", gi::fixed(10, {0, 0, 1})},
                  {"TextureCoordinates0", gi::fixed(10, {quad[i][0], quad[i][1]})}}));
    }
    std::vector<GrannyNodePtr> rigid_vertices;
    for (int i = 0; i < 3; ++i) {
        // No weights or indices, so these vertices have another type than the skinned ones. The
        // variant array lets both meshes still share one mesh type.
        rigid_vertices.push_back(node({{"Position", gi::fixed(10, {quad[i][0], quad[i][1], 0.5})},
                                       {"Normal", gi::fixed(10, {0, 0, -1})},
                                       {"TextureCoordinates0", gi::fixed(10, {quad[i][1], quad[i][0]})}}));
    }
    // Makes a mesh with one group that covers its triangles and uses its one material. Both index
    // fields are present even when one is empty, which gives the two topologies the same type.
    auto mesh = [&](std::string name, std::vector<GrannyNodePtr> verts, GrannyItem indices, GrannyItem indices16,
                    uint32_t tris, GrannyNodePtr mat, std::vector<std::string> bones) {
        std::vector<GrannyNodePtr> bindings;
        for (auto& b : bones) bindings.push_back(node({{"BoneName", gi::text(b)}}));
        auto topology = node({{"Groups", gi::objects({node({{"MaterialIndex", gi::integer(0)},
                                                            {"TriFirst", gi::integer(0)},
                                                            {"TriCount", gi::integer(tris)}})})},
                              {"Indices", std::move(indices)},
                              {"Indices16", std::move(indices16)}});
        return node({{"Name", gi::text(std::move(name))},
                     {"PrimaryVertexData", gi::ref(node({{"Vertices", gi::variant_objects(std::move(verts))}}))},
                     {"PrimaryTopology", gi::ref(topology)},
                     {"MaterialBindings", gi::objects({node({{"Material", gi::ref(std::move(mat))}})})},
                     {"BoneBindings", gi::objects(std::move(bindings))}});
    };
    // Two triangles over the unit square, (0, 1, 2) and (2, 1, 3), both counter-clockwise seen
    // from +z, which agrees with the vertex normals.
    auto body =
        mesh("body", skinned_vertices, gi::ints({0, 1, 2, 2, 1, 3}), gi::ints({}, 16), 2, body_mat, {"root", "arm"});
    auto hat = mesh("hat", rigid_vertices, gi::ints({}), gi::ints({0, 1, 2}, 16), 1, eye_mat, {"arm"});

    GrannyTransform placement;
    placement.position = {1, 2, 3};
    auto model = node({{"Name", gi::text("hero")},
                       {"Skeleton", gi::ref(skeleton)},
                       {"MeshBindings", gi::objects({node({{"Mesh", gi::ref(body)}}), node({{"Mesh", gi::ref(hat)}})})},
                       {"InitialPlacement", gi::transform(placement)}});
    // Centimetres with z up. Back is the cross product of right and up: (1, 0, 0) x (0, 0, 1) =
    // (0, -1, 0).
    auto art = node({{"FromArtToolName", gi::text("3D Studio MAX")},
                     {"UnitsPerMeter", gi::real(100)},
                     {"Origin", gi::fixed(10, {0, 0, 0})},
                     {"RightVector", gi::fixed(10, {1, 0, 0})},
                     {"UpVector", gi::fixed(10, {0, 0, 1})},
                     {"BackVector", gi::fixed(10, {0, -1, 0})}});
    // The bump material is not listed and is reached through the body material's maps. Animations
    // is empty but present.
    return node({{"ArtToolInfo", gi::ref(art)},
                 {"FromFileName", gi::text("c:\\art\\hero.max")},
                 {"Materials", gi::refs({body_mat, eye_mat})},
                 {"Skeletons", gi::refs({skeleton})},
                 {"Meshes", gi::refs({body, hat})},
                 {"Models", gi::refs({model})},
                 {"Animations", gi::refs({})}});
}

// One animation whose curves cover degrees 0 to 3, with a single knot as well as several, for the
// two bones of sample_model_tree. The track names match the bone names there.
GrannyNodePtr sample_animation_tree()
{
    auto track = [](std::string name, GrannyNodePtr pos, GrannyNodePtr rot, GrannyNodePtr ss) {
        return node({{"Name", gi::text(std::move(name))},
                     {"PositionCurve", gi::ref(std::move(pos))},
                     {"OrientationCurve", gi::ref(std::move(rot))},
                     {"ScaleShearCurve", gi::ref(std::move(ss))}});
    };
    auto scale_const = curve(0, {0}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    auto root_track = track("root", curve(1, {0, 1}, {0, 0, 0, 10, 0, 0}), curve(0, {0}, {0, 0, 0, 1}), scale_const);
    // Positions have 5 knots and 15 controls. The orientations go from no turn through 90 to 180
    // degrees about z, and the scale steps through 1, 2 and 3.
    auto arm_track =
        track("arm", curve(3, {0, 0.25, 0.5, 0.75, 1}, {0, 0, 0, 1, 2, 0, 2, 1, 0, 3, 3, 0, 4, 0, 0}),
              curve(2, {0, 0.5, 1}, {0, 0, 0, 1, 0, 0, 0.7071, 0.7071, 0, 0, 1, 0}),
              curve(0, {0, 0.5, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0, 0, 2, 0, 0, 0, 2, 3, 0, 0, 0, 3, 0, 0, 0, 3}));
    GrannyTransform placement;
    placement.flags = 7;
    auto group = node({{"Name", gi::text("hero")},
                       {"TransformTracks", gi::objects({root_track, arm_track})},
                       {"InitialPlacement", gi::transform(placement)},
                       {"AccumulationFlags", gi::integer(2)},
                       {"LoopTranslation", gi::fixed(10, {0, 0, 5})}});
    auto anim = node({{"Name", gi::text("wave")},
                      {"Duration", gi::real(1)},
                      {"TimeStep", gi::real(1.0 / 30)},
                      {"TrackGroups", gi::refs({group})}});
    return node({{"FromFileName", gi::text("hero_wave.max")}, {"Animations", gi::refs({anim})}});
}

// Makes a model of chosen size: a chain of bones, a triangle strip skinned to them and a number of
// animations that move each bone. bones must be at least 1, because vertices pick their bones with
// a remainder by it.
GrannyNodePtr synthetic_model_tree(uint32_t triangles, uint32_t bones, uint32_t animations)
{
    std::vector<GrannyNodePtr> bone_nodes;
    for (uint32_t b = 0; b < bones; ++b) {
        GrannyTransform local;
        local.position = {0, 1, 0};
        auto inv = identity16();
        inv[13] = -static_cast<double>(b);
        // The cast to int64_t comes before the subtraction, so the first bone gets parent -1 and
        // not 4294967295.
        bone_nodes.push_back(node({{"Name", gi::text(fmt::format("bone{}", b))},
                                   {"ParentIndex", gi::integer(static_cast<int64_t>(b) - 1)},
                                   {"Transform", gi::transform(local)},
                                   {"InverseWorldTransform", gi::fixed(10, inv)}}));
    }
    auto skeleton = node({{"Name", gi::text("skel")}, {"Bones", gi::objects(bone_nodes)}});
    // A strip of n triangles has n + 2 vertices; 4 triangles use 6 vertices and 12 indices.
    const uint32_t vertex_count = triangles + 2;
    std::vector<GrannyNodePtr> verts;
    for (uint32_t v = 0; v < vertex_count; ++v) {
        // Integer division is intended: vertices come in pairs sharing an x, so vertex 5 lies at
        // (2, 1).
        const double x = v / 2, y = v % 2;
        // Weights 200 and 55 add up to 255. The second bone is the next in the chain, wrapping to
        // the first at the end. Bone numbers are stored in a byte, so they stay distinct for up to
        // 256 bones.
        verts.push_back(node({{"Position", gi::fixed(10, {x, y, 0})},
                              {"BoneWeights", gi::fixed(12, {200, 55, 0, 0})},
                              {"BoneIndices", gi::fixed(12, {double(v % bones), double((v + 1) % bones), 0, 0})},
                              {"Normal", gi::fixed(10, {0, 0, 1})},
                              {"TextureCoordinates0", gi::fixed(10, {x / vertex_count, y})}}));
    }
    std::vector<double> indices;
    for (uint32_t t = 0; t < triangles; ++t) {
        // Triangle t takes three vertices in a row, sharing two with the next; triangle 3 is (3,
        // 4, 5).
        indices.push_back(t);
        indices.push_back(t + 1);
        indices.push_back(t + 2);
    }
    std::vector<GrannyNodePtr> bindings;
    for (uint32_t b = 0; b < bones; ++b) bindings.push_back(node({{"BoneName", gi::text(fmt::format("bone{}", b))}}));
    auto mat = material("skin", "art\\Skin.tga", {});
    auto mesh =
        node({{"Name", gi::text("body")},
              {"PrimaryVertexData", gi::ref(node({{"Vertices", gi::variant_objects(verts)}}))},
              {"PrimaryTopology", gi::ref(node({{"Groups", gi::objects({node({{"MaterialIndex", gi::integer(0)},
                                                                              {"TriFirst", gi::integer(0)},
                                                                              {"TriCount", gi::integer(triangles)}})})},
                                                {"Indices", gi::ints(indices)}}))},
              {"MaterialBindings", gi::objects({node({{"Material", gi::ref(mat)}})})},
              {"BoneBindings", gi::objects(bindings)}});
    auto model = node({{"Name", gi::text("big")},
                       {"Skeleton", gi::ref(skeleton)},
                       {"MeshBindings", gi::objects({node({{"Mesh", gi::ref(mesh)}})})},
                       {"InitialPlacement", gi::transform(GrannyTransform::identity())}});
    std::vector<GrannyNodePtr> anims;
    for (uint32_t a = 0; a < animations; ++a) {
        std::vector<GrannyNodePtr> tracks;
        for (uint32_t b = 0; b < bones; ++b) {
            std::vector<double> knots, pos, rot;
            for (int k = 0; k < 10; ++k) {
                // Ten knots spread evenly from 0 to 1, the animation's duration.
                knots.push_back(k / 9.0);
                // The values are the knot, animation and bone numbers, so the position curves of
                // different bones or animations differ.
                pos.insert(pos.end(), {double(k), double(a), double(b)});
                // A unit quaternion, since sin and cos of one angle square to 1: a turn about z
                // that grows by 0.2 radians per knot.
                rot.insert(rot.end(), {0, 0, std::sin(k * 0.1), std::cos(k * 0.1)});
            }
            tracks.push_back(node({{"Name", gi::text(fmt::format("bone{}", b))},
                                   {"PositionCurve", gi::ref(curve(2, knots, pos))},
                                   {"OrientationCurve", gi::ref(curve(2, knots, rot))},
                                   {"ScaleShearCurve", gi::ref(curve(0, {0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}))}}));
        }
        auto group = node({{"Name", gi::text("big")},
                           {"TransformTracks", gi::objects(tracks)},
                           {"InitialPlacement", gi::transform(GrannyTransform::identity())},
                           {"AccumulationFlags", gi::integer(0)},
                           {"LoopTranslation", gi::fixed(10, {0, 0, 0})}});
        anims.push_back(node({{"Name", gi::text(fmt::format("anim{}", a))},
                              {"Duration", gi::real(1)},
                              {"TimeStep", gi::real(1.0 / 30)},
                              {"TrackGroups", gi::refs({group})}}));
    }
    return node({{"FromFileName", gi::text("big.max")},
                 {"Materials", gi::refs({mat})},
                 {"Skeletons", gi::refs({skeleton})},
                 {"Meshes", gi::refs({mesh})},
                 {"Models", gi::refs({model})},
                 {"Animations", gi::refs(anims)}});
}

// Puts the whole tree in section 0. compress must follow write_root, since the default stops are
// taken from the finished size.
std::vector<uint8_t> build_granny_file(const GrannyNodePtr& root, bool compressed)
{
    GrannyBuilder b(1);
    b.write_root(root);
    if (compressed) b.compress(0);
    return b.build();
}

}  // namespace vask
