// The value tree: a Granny file describes its own objects with type
// definitions stored in the file; this reader follows them from the root and
// builds a tree of typed values with named members.
//
// Member record of a type definition, 32 bytes: kind (0 ends the list),
// name pointer, type pointer, array count (i32), 16 unused bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "granny/container.hpp"
#include "granny/error.hpp"

namespace vask {

struct GrannyTransform {
    uint32_t flags = 0;
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 4> orientation{0, 0, 0, 1};  // quaternion x, y, z, w
    std::array<float, 9> scale_shear{1, 0, 0, 0, 1, 0, 0, 0, 1};

    static GrannyTransform identity() { return {}; }
    bool operator==(const GrannyTransform&) const = default;
};

struct GrannyObject;
struct GrannyValue;

// Memory of one value tree: objects, their fields, arrays and texts, all freed together. Whatever is
// placed here is trivially destructible, so nothing is destroyed one by one.
class GrannyArena {
public:
    GrannyArena() = default;
    GrannyArena(GrannyArena&&) noexcept = default;
    GrannyArena& operator=(GrannyArena&&) noexcept = default;

    // Room for n values of T, default-constructed.
    template <class T>
    std::span<T> make(size_t n)
    {
        static_assert(std::is_trivially_destructible_v<T>);
        T* p = static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
        std::uninitialized_default_construct_n(p, n);
        return {p, n};
    }
    std::string_view copy_text(std::string_view text);

private:
    void* allocate(size_t bytes, size_t align)
    {
        const size_t pad = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
        if (pad + bytes > left_) return allocate_in_new_block(bytes, align);
        std::byte* p = next_ + pad;
        next_ = p + bytes;
        left_ -= pad + bytes;
        return p;
    }
    void* allocate_in_new_block(size_t bytes, size_t align);

    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::byte* next_ = nullptr;
    size_t left_ = 0;
};

struct GrannyValue {
    enum class Kind { Null, Reference, Int, Real, String, Transform, Object, Array };
    // Views into the tree's arena.
    using Array = std::span<const GrannyValue>;
    using Text = std::string_view;

    std::variant<std::monostate, Reference, int64_t, float, Text, const GrannyTransform*, const GrannyObject*, Array> v;

    Kind kind() const { return static_cast<Kind>(v.index()); }
    bool is_null() const { return v.index() == 0; }
    const Reference* as_reference() const { return std::get_if<Reference>(&v); }
    const int64_t* as_int() const { return std::get_if<int64_t>(&v); }
    const float* as_real() const { return std::get_if<float>(&v); }
    const Text* as_string() const { return std::get_if<Text>(&v); }
    const GrannyTransform* as_transform() const
    {
        auto p = std::get_if<const GrannyTransform*>(&v);
        return p ? *p : nullptr;
    }
    const GrannyObject* as_object() const
    {
        auto p = std::get_if<const GrannyObject*>(&v);
        return p ? *p : nullptr;
    }
    const Array* as_array() const { return std::get_if<Array>(&v); }
};

struct GrannyField {
    std::string_view name;  // one text per type, shared by its objects
    GrannyValue value;
};

struct GrannyObject {
    std::span<const GrannyField> fields;
    Reference type;
    Reference location;
};

// A value tree and the arena its values point into.
struct GrannyTree {
    GrannyArena arena;
    GrannyValue root;
};

struct MemberDef {
    std::string name;
    std::optional<Reference> type;
    uint32_t kind = 0;
    int32_t array_count = 0;  // below 2: a single value
};

struct ReadLimits {
    uint32_t max_depth = 64;
    uint64_t value_budget = 50'000'000;
    uint32_t max_array_length = 4'000'000;
};

struct StringTable {
    Reference offsets;
    Reference bytes;
    uint32_t count = 0;
    uint32_t size = 0;
};

// One read of one file; drop it after `read_root`.
class ValueReader {
public:
    ValueReader(const GrannyFile& file, ReadLimits limits);
    // The tree owns its memory and outlives the reader and the file.
    GrannyResult<GrannyTree> read_root();

    struct TypeDef {
        std::vector<MemberDef> members;
        std::vector<std::string_view> names;  // in the tree's arena
    };

private:
    // Objects by (place, type): an open-addressing table, since every object read looks here.
    class ObjectCache {
    public:
        const GrannyObject* find(Reference object, Reference type) const;
        void insert(Reference object, Reference type, const GrannyObject* value);

    private:
        struct Slot {
            uint64_t object = 0;
            uint64_t type = 0;
            const GrannyObject* value = nullptr;  // null: free slot
        };
        size_t index(uint64_t object, uint64_t type) const;
        std::vector<Slot> slots_ = std::vector<Slot>(1024);
        size_t used_ = 0;
    };

    const TypeDef& type_definition(Reference type);
    uint32_t type_size(Reference type, uint32_t depth);
    uint32_t member_size(const MemberDef& m, uint32_t depth);
    void charge_values(uint64_t n);
    GrannyValue read_object(Reference object, Reference type, uint32_t depth);
    GrannyValue read_value(const MemberDef& m, uint32_t section, uint64_t offset, uint32_t depth);
    GrannyValue read_array(Reference place, Reference type, uint32_t count, uint32_t depth);
    GrannyValue string_table_lookup(uint32_t index);
    GrannyValue read_string(uint32_t section, uint32_t offset);
    uint32_t read_count(uint32_t section, uint64_t offset);

    const GrannyFile& file_;
    ReadLimits limits_;
    GrannyArena arena_;
    uint64_t charged_ = 0;
    std::vector<std::pair<Reference, Reference>> in_progress_;
    std::unordered_map<Reference, std::unique_ptr<TypeDef>, ReferenceHash> types_;
    std::unordered_map<Reference, uint32_t, ReferenceHash> sizes_;
    ObjectCache objects_;
    std::optional<StringTable> strings_;
};

// The first field named exactly `name`, or a shared Null.
const GrannyValue& member(const GrannyValue& value, std::string_view name);
// Every Int and Real in the value, arrays flattened in order.
std::vector<float> numbers(const GrannyValue& value);
void append_numbers(const GrannyValue& value, std::vector<float>& out);
// The first out.size() of those numbers, without allocating; returns how many there were room for.
size_t copy_numbers(const GrannyValue& value, std::span<float> out);

// Exact conversion of an IEEE 754 half.
float half_to_float(uint16_t h);

}  // namespace vask
