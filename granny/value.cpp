/*
 * Builds a tree of values from a file's sections, guided by type records stored in the same file.
 * read_root looks for the string table first, since index strings depend on it, then reads the
 * root object; read_object walks a type's members in order, and read_value and read_array recurse
 * back into it. Finished objects are cached by place and type, while a depth limit and one running
 * value budget bound the work. Inside the recursion errors travel as exceptions. Nodes and text
 * live in the arena, which a successful read hands to the returned tree.
 */
#include "granny/value.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/bytes.hpp"
#include "base/escape.hpp"
#include "base/text.hpp"

namespace vask {

namespace {

// Carries a GrannyError out of the recursion; read_root turns it back into a value.
struct ReadFailure {
    GrannyError error;
};

[[noreturn]] void fail(GrannyError e)
{
    throw ReadFailure{std::move(e)};
}

// Out of line, so that the readers of single words stay small enough to inline.
[[noreturn, gnu::noinline, gnu::cold]] void fail_truncated(const char* what, uint64_t offset)
{
    fail(GrannyError::truncated(what, offset));
}

[[noreturn, gnu::noinline, gnu::cold]] void fail_no_section(uint32_t section)
{
    fail(GrannyError::corrupt(fmt::format("no section {}", section)));
}

template <class T>
T unwrap(GrannyResult<T> r)
{
    if (!r) fail(r.error());
    return std::move(r).value();
}

constexpr uint32_t kMaxU32 = 0xFFFFFFFF;

// A place past 4 GiB lies past every section's end.
Reference place(uint32_t section, uint64_t offset)
{
    if (offset > kMaxU32) fail_truncated("section word", offset);
    return {section, static_cast<uint32_t>(offset)};
}

inline const std::vector<uint8_t>& section_data(const GrannyFile& file, uint32_t section)
{
    if (section >= file.sections.size()) fail_no_section(section);
    return file.sections[section].data;
}

inline uint32_t word(const GrannyFile& file, uint32_t section, uint64_t offset)
{
    const auto& data = section_data(file, section);
    // The first test keeps the unsigned subtraction from wrapping. In a section of 10 bytes,
    // offset 6 still holds a word, offset 7 has 3 bytes left and fails, and offset 12 fails before
    // the subtraction.
    if (offset > data.size() || data.size() - offset < 4) fail_truncated("section word", offset);
    return load_le<uint32_t>(data.data() + offset);
}

// 1- and 2-byte members report a cut-off member rather than a cut-off word.
inline uint16_t small(const GrannyFile& file, uint32_t section, uint64_t offset, unsigned size)
{
    const auto& data = section_data(file, section);
    if (offset > data.size() || data.size() - offset < size) fail_truncated("member", offset);
    return size == 1 ? data[offset] : load_le<uint16_t>(data.data() + offset);
}

std::optional<Reference> follow(const GrannyFile& file, uint32_t section, uint64_t offset)
{
    if (offset > kMaxU32) return std::nullopt;
    return relocation_at(file, section, static_cast<uint32_t>(offset));
}

GrannyValue make(auto v)
{
    GrannyValue out;
    out.v = v;
    return out;
}

// Element sizes of member kinds 2 to 22 (kind 1 takes its type's size; 0 and 6 are refused).
constexpr uint32_t kKindSize[23] = {0, 0, 4, 8, 8, 8, 0, 12, 4, 68, 4, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 2, 4};

GrannyError unsupported_kind(const MemberDef& m)
{
    return GrannyError::unsupported(fmt::format("member kind {} ({})", m.kind, escape_controls(m.name)));
}

}  // namespace

void* GrannyArena::allocate_in_new_block(size_t bytes, size_t align)
{
    // Blocks grow with the tree, so a large model takes few of them; one larger than that gets its own.
    constexpr size_t kFirstBlock = size_t{64} << 10;
    // The size doubles from 64 KiB for the first block to 16 MiB from the ninth on. Adding align
    // leaves room for padding, so the allocate call below fits in the new block; whatever remained
    // of the previous block stays unused.
    const size_t block =
        std::max(bytes + align, std::min(kFirstBlock << std::min<size_t>(blocks_.size(), 8), kFirstBlock << 8));
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(block));
    next_ = blocks_.back().get();
    left_ = block;
    return allocate(bytes, align);
}

std::string_view GrannyArena::copy_text(std::string_view text)
{
    if (text.empty()) return {};
    const std::span<char> room = make<char>(text.size());
    std::memcpy(room.data(), text.data(), text.size());
    return {room.data(), room.size()};
}

float half_to_float(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h >> 15) << 31;
    const uint32_t exp = (h >> 10) & 0x1F;
    const uint32_t mant = h & 0x3FF;
    // Exponent 0 holds zero and the subnormals, which count in steps of 2^-24: 0x0001 gives 2^-24,
    // and 0x8000 keeps its sign as -0.
    if (exp == 0) {
        const float mag = std::ldexp(static_cast<float>(mant), -24);
        return sign ? -mag : mag;
    }
    if (exp == 31) return std::bit_cast<float>(sign | 0x7F800000u | (mant << 13));
    // Moves the exponent bias from 15 to 127 and widens the mantissa from 10 to 23 bits: 0xC000
    // has exponent 16, which becomes 128 and gives -2.
    return std::bit_cast<float>(sign | ((exp - 15 + 127) << 23) | (mant << 13));
}

namespace {

uint64_t key_of(Reference r)
{
    return (uint64_t{r.section} << 32) | r.offset;
}

}  // namespace

size_t ValueReader::ObjectCache::index(uint64_t object, uint64_t type) const
{
    uint64_t h = object * 0x9E3779B97F4A7C15ull ^ (type + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    // The mask below keeps only low bits, so higher ones are folded into them first. Masking also
    // requires the slot count to be a power of two, which the doubling in insert preserves.
    h ^= h >> 29;
    return static_cast<size_t>(h) & (slots_.size() - 1);
}

const GrannyObject* ValueReader::ObjectCache::find(Reference object, Reference type) const
{
    const uint64_t o = key_of(object), t = key_of(type);
    // insert fills the first empty slot of this same probe sequence, so reaching an empty one
    // means the key is absent. At least half of the slots stay free, so the loop ends.
    for (size_t i = index(o, t);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& s = slots_[i];
        if (!s.value) return nullptr;
        if (s.object == o && s.type == t) return s.value;
    }
}

void ValueReader::ObjectCache::insert(Reference object, Reference type, const GrannyObject* value)
{
    // Doubles before the table would be more than half full: with 16 slots the eighth entry still
    // fits and the ninth grows it to 32. The nested insert calls rehash into the larger table and
    // cannot grow it again.
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (auto& s : old) {
            if (s.value)
                insert({static_cast<uint32_t>(s.object >> 32), static_cast<uint32_t>(s.object)},
                       {static_cast<uint32_t>(s.type >> 32), static_cast<uint32_t>(s.type)}, s.value);
        }
    }
    const uint64_t o = key_of(object), t = key_of(type);
    size_t i = index(o, t);
    while (slots_[i].value) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {o, t, value};
    ++used_;
}

ValueReader::ValueReader(const GrannyFile& file, ReadLimits limits) : file_(file), limits_(limits) {}

const ValueReader::TypeDef& ValueReader::type_definition(Reference type)
{
    if (auto it = types_.find(type); it != types_.end()) return *it->second;
    auto def = std::make_unique<TypeDef>();
    // A type is a run of 32-byte records closed by a kind of 0, with the name pointer at 4, the
    // type pointer at 8 and the array count at 12. A run that is never closed ends in an error,
    // because word refuses to read past the section.
    for (uint64_t at = type.offset;; at += 32) {
        const uint32_t kind = word(file_, type.section, at);
        if (kind == 0) break;
        MemberDef m;
        m.kind = kind;
        if (auto name = follow(file_, type.section, at + 4)) {
            m.name = unwrap(read_section_string(file_, name->section, name->offset));
        }
        m.type = follow(file_, type.section, at + 8);
        m.array_count = static_cast<int32_t>(word(file_, type.section, at + 12));
        def->names.push_back(arena_.copy_text(m.name));
        def->members.push_back(std::move(m));
    }
    // Type records count against the budget too: otherwise many types over one long run of
    // records could make a small file cost quadratic time and memory.
    charge_values(def->members.size());
    return *types_.emplace(type, std::move(def)).first->second;
}

uint32_t ValueReader::member_size(const MemberDef& m, uint32_t depth)
{
    uint32_t element = 0;
    if (m.kind == 1) {
        if (!m.type) fail(GrannyError::corrupt(fmt::format("inline member {} has no type", escape_controls(m.name))));
        element = type_size(*m.type, depth + 1);
    } else if (m.kind >= 2 && m.kind <= 22 && m.kind != 6) {
        element = kKindSize[m.kind];
    } else {
        fail(unsupported_kind(m));
    }
    // A count below 1 means a single element. The 64-bit product cannot wrap before the check;
    // kind 10 with a count of 3 takes 4 * 3 = 12 bytes.
    const uint64_t total = uint64_t{element} * static_cast<uint64_t>(m.array_count < 1 ? 1 : m.array_count);
    if (total > kMaxU32) fail(GrannyError::corrupt("type size overflow"));
    return static_cast<uint32_t>(total);
}

uint32_t ValueReader::type_size(Reference type, uint32_t depth)
{
    if (auto it = sizes_.find(type); it != sizes_.end()) return it->second;
    // Sizes are stored only once complete, so a type that contains itself inline would recurse
    // without end; the depth limit stops it. Pointer members have a fixed size and do not recurse
    // here.
    if (depth > limits_.max_depth) fail(GrannyError::corrupt("recursive inline type"));
    uint64_t sum = 0;
    // Copy: computing a member's size may add type definitions and move the map's nodes' owners.
    const std::vector<MemberDef> members = type_definition(type).members;
    for (const auto& m : members) {
        sum += member_size(m, depth);
        if (sum > kMaxU32) fail(GrannyError::corrupt("type size overflow"));
    }
    sizes_[type] = static_cast<uint32_t>(sum);
    return static_cast<uint32_t>(sum);
}

void ValueReader::charge_values(uint64_t n)
{
    charged_ += n;
    if (charged_ > limits_.value_budget) fail(GrannyError::corrupt("value budget exhausted"));
}

uint32_t ValueReader::read_count(uint32_t section, uint64_t offset)
{
    const uint32_t count = word(file_, section, offset);
    if (count > limits_.max_array_length) {
        fail(GrannyError::corrupt(
            fmt::format("array of {} elements at {}", count, debug_string(place(section, offset)))));
    }
    return count;
}

GrannyValue ValueReader::read_object(Reference object, Reference type, uint32_t depth)
{
    // The type belongs to the key because one place can hold several objects: an object and its
    // first inline member start at the same offset.
    const auto key = std::make_pair(object, type);
    if (const GrannyObject* cached = objects_.find(object, type)) return make(cached);
    // An object still being read means that the pointers form a cycle. The inner occurrence
    // becomes a bare Reference, so the tree stays finite. The list is short, as each entry is one
    // level of depth.
    for (const auto& p : in_progress_) {
        if (p == key) return make(object);
    }
    if (depth > limits_.max_depth) {
        fail(GrannyError::corrupt(fmt::format("object nesting deeper than {}", limits_.max_depth)));
    }

    in_progress_.push_back(key);
    struct Pop {
        std::vector<std::pair<Reference, Reference>>& list;
        ~Pop() { list.pop_back(); }
    } pop{in_progress_};

    // The definition lives as long as the reader (unique_ptr nodes never move).
    const TypeDef& def = type_definition(type);
    // Nested reads allocate from the same arena while this span is being filled; the arena adds
    // blocks instead of moving old ones, so the span stays valid.
    const std::span<GrannyField> fields = arena_.make<GrannyField>(def.members.size());
    uint64_t offset = object.offset;
    for (size_t i = 0; i < def.members.size(); ++i) {
        const MemberDef& m = def.members[i];
        const uint32_t size = member_size(m, depth);
        GrannyField& field = fields[i];
        field.name = def.names[i];
        if (m.array_count < 2) {
            field.value = read_value(m, object.section, offset, depth);
        } else {
            // A fixed-size member array is bounded like any other array before it is built.
            const auto count = static_cast<uint32_t>(m.array_count);
            if (count > limits_.max_array_length) {
                fail(GrannyError::corrupt(
                    fmt::format("array of {} elements at {}", count, debug_string(place(object.section, offset)))));
            }
            charge_values(count);
            // size is element size times count, so the division is exact: three 4-byte floats give
            // size 12, step 4 and offsets 0, 4 and 8.
            const uint32_t step = size / count;
            const std::span<GrannyValue> values = arena_.make<GrannyValue>(count);
            for (uint32_t k = 0; k < count; ++k) {
                values[k] = read_value(m, object.section, offset + uint64_t{k} * step, depth);
            }
            field.value = make(GrannyValue::Array(values));
        }
        offset += size;
    }
    charge_values(def.members.size());

    GrannyObject& made = arena_.make<GrannyObject>(1)[0];
    made.fields = fields;
    made.type = type;
    made.location = object;
    // Inserted only when all fields are filled, so the cache holds no partial object; until then
    // in_progress_ answers for this key.
    objects_.insert(object, type, &made);
    return make(static_cast<const GrannyObject*>(&made));
}

GrannyValue ValueReader::read_value(const MemberDef& m, uint32_t section, uint64_t offset, uint32_t depth)
{
    // Reads one element and leaves array_count to the caller. Pointer kinds without a relocation
    // give null or, for array kinds, an empty array.
    switch (m.kind) {
        case 1:
            if (!m.type) return {};
            return read_object(place(section, offset), *m.type, depth + 1);
        case 2: {
            auto target = follow(file_, section, offset);
            if (!target || !m.type) return {};
            return read_object(*target, *m.type, depth + 1);
        }
        case 3: {
            const uint32_t count = read_count(section, offset);
            auto target = follow(file_, section, offset + 4);
            if (!target || !m.type) return make(GrannyValue::Array{});
            return read_array(*target, *m.type, count, depth);
        }
        case 4: {
            const uint32_t count = read_count(section, offset);
            auto target = follow(file_, section, offset + 4);
            if (!target || !m.type) return make(GrannyValue::Array{});
            const std::span<GrannyValue> values = arena_.make<GrannyValue>(count);
            for (uint32_t i = 0; i < count; ++i) {
                // The target is a table of 4-byte pointers, each with its own relocation. An entry
                // without one keeps the value it was made with, so the entries after it do not
                // shift.
                auto entry = follow(file_, target->section, uint64_t{target->offset} + uint64_t{4} * i);
                if (entry) values[i] = read_object(*entry, *m.type, depth + 1);
            }
            charge_values(count);
            return make(GrannyValue::Array(values));
        }
        case 5: {
            auto type = follow(file_, section, offset);
            auto object = follow(file_, section, offset + 4);
            if (!type || !object) return {};
            return read_object(*object, *type, depth + 1);
        }
        case 7: {
            const uint32_t count = read_count(section, offset + 4);
            auto type = follow(file_, section, offset);
            auto array = follow(file_, section, offset + 8);
            if (!type || !array) return make(GrannyValue::Array{});
            return read_array(*array, *type, count, depth);
        }
        case 8: {
            // A relocation decides how the word is used: with one it is a pointer to the text,
            // without one an index into the string table, where 0 means no string.
            if (auto target = follow(file_, section, offset)) return read_string(target->section, target->offset);
            const uint32_t index = word(file_, section, offset);
            if (index == 0) return {};
            return string_table_lookup(index);
        }
        case 9: {
            GrannyTransform& t = arena_.make<GrannyTransform>(1)[0];
            t.flags = word(file_, section, offset);
            float f[16];
            for (int i = 0; i < 16; ++i) f[i] = std::bit_cast<float>(word(file_, section, offset + 4 + 4 * i));
            std::copy(f, f + 3, t.position.begin());
            std::copy(f + 3, f + 7, t.orientation.begin());
            std::copy(f + 7, f + 16, t.scale_shear.begin());
            return make(static_cast<const GrannyTransform*>(&t));
        }
        case 10:
            return make(std::bit_cast<float>(word(file_, section, offset)));
        case 11:
        case 13:
            // The byte 0xFF gives -1 here and 255 for kinds 12 and 14; the 2-byte kinds below
            // differ in the same way.
            return make(int64_t{static_cast<int8_t>(small(file_, section, offset, 1))});
        case 12:
        case 14:
            return make(int64_t{small(file_, section, offset, 1)});
        case 15:
        case 17:
            return make(int64_t{static_cast<int16_t>(small(file_, section, offset, 2))});
        case 16:
        case 18:
            return make(int64_t{small(file_, section, offset, 2)});
        case 19:
            return make(int64_t{static_cast<int32_t>(word(file_, section, offset))});
        case 20:
            return make(int64_t{word(file_, section, offset)});
        case 21:
            return make(half_to_float(small(file_, section, offset, 2)));
        case 22:
            // The value is dropped, but the read still fails when the section ends inside the
            // member.
            word(file_, section, offset);
            return {};
        default:
            fail(unsupported_kind(m));
    }
}

GrannyValue ValueReader::read_array(Reference at, Reference type, uint32_t count, uint32_t depth)
{
    const uint64_t stride = type_size(type, 0);
    const TypeDef& def = type_definition(type);
    // An element type made of one single number, kinds 10 to 21, yields bare numbers instead of
    // one-field objects. append_numbers and copy_numbers depend on this, as they do not look
    // inside objects.
    const bool primitive = def.members.size() == 1 && def.members[0].array_count < 2 && def.members[0].kind >= 10 &&
                           def.members[0].kind <= 21;
    // Charged before allocating. Elements of a type without members take no bytes, so no section
    // end would stop them, but the budget still counts them.
    charge_values(count);
    const std::span<GrannyValue> values = arena_.make<GrannyValue>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = uint64_t{at.offset} + stride * i;
        if (primitive) {
            values[i] = read_value(def.members[0], at.section, offset, depth);
        } else {
            values[i] = read_object(place(at.section, offset), type, depth + 1);
        }
    }
    return make(GrannyValue::Array(values));
}

GrannyValue ValueReader::string_table_lookup(uint32_t index)
{
    // A missing table, an index past its end or an offset past its text gives null rather than an
    // error. Index 3 takes the offset word 12 bytes into the offsets.
    if (!strings_ || index >= strings_->count) return {};
    const uint32_t o = word(file_, strings_->offsets.section, uint64_t{strings_->offsets.offset} + uint64_t{4} * index);
    if (o >= strings_->size) return {};
    const Reference at = place(strings_->bytes.section, uint64_t{strings_->bytes.offset} + o);
    return read_string(at.section, at.offset);
}

GrannyValue ValueReader::read_string(uint32_t section, uint32_t offset)
{
    const std::string_view latin1 = unwrap(read_section_latin1(file_, section, offset));
    // Plain ASCII is already UTF-8; only texts with high bytes need converting.
    if (std::all_of(latin1.begin(), latin1.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
        return make(arena_.copy_text(latin1));
    }
    return make(arena_.copy_text(latin1_to_utf8(latin1)));
}

GrannyResult<GrannyTree> ValueReader::read_root()
{
    // Only ReadFailure becomes an error result; other exceptions, such as a failed allocation,
    // pass through.
    try {
        const TypeDef& root = type_definition(file_.root_type);
        if (!root.members.empty() && root.members[0].name == "_GrannyFileStringTable" && root.members[0].kind == 2) {
            if (auto t = relocation_at(file_, file_.root_object)) {
                StringTable table;
                table.count = word(file_, t->section, t->offset);
                auto offsets = follow(file_, t->section, uint64_t{t->offset} + 4);
                table.size = word(file_, t->section, uint64_t{t->offset} + 8);
                auto bytes = follow(file_, t->section, uint64_t{t->offset} + 12);
                // Both pointers are needed; without them strings_ stays unset and index strings
                // read as null.
                if (offsets && bytes) {
                    table.offsets = *offsets;
                    table.bytes = *bytes;
                    strings_ = table;
                }
            }
        }
        const GrannyValue value = read_object(file_.root_object, file_.root_type, 0);
        // The value points into the arena's blocks, so both must travel together. The reader's
        // object cache now refers to memory the tree owns, so a reader serves for one tree.
        return GrannyTree{std::move(arena_), value};
    } catch (ReadFailure& f) {
        in_progress_.clear();
        return Unexpected{std::move(f.error)};
    }
}

const GrannyValue& member(const GrannyValue& value, std::string_view name)
{
    // A shared null stands for an absent name or a value that is not an object, so lookups can be
    // chained without checks.
    static const GrannyValue null_value;
    if (const GrannyObject* obj = value.as_object()) {
        for (const auto& f : obj->fields) {
            if (f.name == name) return f.value;
        }
    }
    return null_value;
}

void append_numbers(const GrannyValue& value, std::vector<float>& out)
{
    if (const int64_t* i = value.as_int()) {
        out.push_back(static_cast<float>(*i));
    } else if (const float* r = value.as_real()) {
        out.push_back(*r);
    } else if (const auto* a = value.as_array()) {
        for (const auto& e : *a) append_numbers(e, out);
    }
}

size_t copy_numbers(const GrannyValue& value, std::span<float> out)
{
    if (out.empty()) return 0;
    if (const int64_t* i = value.as_int()) {
        out[0] = static_cast<float>(*i);
        return 1;
    }
    if (const float* r = value.as_real()) {
        out[0] = *r;
        return 1;
    }
    size_t n = 0;
    if (const auto* a = value.as_array()) {
        for (const auto& e : *a) {
            n += copy_numbers(e, out.subspan(n));
            // Stops once the buffer is full; numbers beyond it are dropped, and the count returned
            // never exceeds out.size().
            if (n == out.size()) break;
        }
    }
    return n;
}

namespace {

// Has to count exactly the values that copy_numbers writes: a larger count would leave trailing
// zeros in the result of numbers, a smaller one would cut it short.
size_t count_numbers(const GrannyValue& value)
{
    if (value.as_int() || value.as_real()) return 1;
    size_t n = 0;
    if (const auto* a = value.as_array()) {
        for (const auto& e : *a) n += count_numbers(e);
    }
    return n;
}

}  // namespace

std::vector<float> numbers(const GrannyValue& value)
{
    // Curves hold thousands of numbers: counted first, they are copied without regrowing.
    std::vector<float> out(count_numbers(value));
    copy_numbers(value, out);
    return out;
}

}  // namespace vask
