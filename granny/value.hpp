// The value tree: a Granny file describes its own objects with type
// definitions stored in the file; this reader follows them from the root and
// builds a tree of typed values with named members.
//
// Member record of a type definition, 32 bytes: kind (0 ends the list),
// name pointer, type pointer, array count (i32), 16 unused bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

struct GrannyValue {
    enum class Kind { Null, Reference, Int, Real, String, Transform, Object, Array };
    using Array = std::vector<GrannyValue>;
    using ObjectPtr = std::shared_ptr<const GrannyObject>;

    std::variant<std::monostate, Reference, int64_t, float, std::string, GrannyTransform, ObjectPtr, Array> v;

    Kind kind() const { return static_cast<Kind>(v.index()); }
    bool is_null() const { return v.index() == 0; }
    const Reference* as_reference() const { return std::get_if<Reference>(&v); }
    const int64_t* as_int() const { return std::get_if<int64_t>(&v); }
    const float* as_real() const { return std::get_if<float>(&v); }
    const std::string* as_string() const { return std::get_if<std::string>(&v); }
    const GrannyTransform* as_transform() const { return std::get_if<GrannyTransform>(&v); }
    const GrannyObject* as_object() const
    {
        auto p = std::get_if<ObjectPtr>(&v);
        return p ? p->get() : nullptr;
    }
    const Array* as_array() const { return std::get_if<Array>(&v); }
};

struct GrannyField {
    std::shared_ptr<const std::string> name;  // one text per type, shared by its objects
    GrannyValue value;
};

struct GrannyObject {
    std::vector<GrannyField> fields;
    Reference type;
    Reference location;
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
    GrannyResult<GrannyValue> read_root();

    struct TypeDef {
        std::vector<MemberDef> members;
        std::vector<std::shared_ptr<const std::string>> names;
    };

private:
    // Objects by (place, type): an open-addressing table, since every object read looks here.
    class ObjectCache {
    public:
        const GrannyValue::ObjectPtr* find(Reference object, Reference type) const;
        void insert(Reference object, Reference type, GrannyValue::ObjectPtr value);

    private:
        struct Slot {
            uint64_t object = 0;
            uint64_t type = 0;
            GrannyValue::ObjectPtr value;  // empty: free slot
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
    uint32_t read_count(uint32_t section, uint64_t offset);

    const GrannyFile& file_;
    ReadLimits limits_;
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

// Exact conversion of an IEEE 754 half.
float half_to_float(uint16_t h);

}  // namespace vask
