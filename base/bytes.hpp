// One bounds-checked byte reader and one byte writer shared by every file
// format. Little-endian is decoded here and nowhere else. A reader never reads
// past its span: every read returns nothing when the bytes are not there, and
// `need` cannot overflow.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vask {

template <class T>
concept ByteValue = std::is_arithmetic_v<T>;

// Reads a little-endian T from the first sizeof(T) bytes at p (caller checks bounds).
template <ByteValue T>
inline T load_le(const uint8_t* p)
{
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (U{p[i]} << (8 * i)));
    return std::bit_cast<T>(u);
}

template <ByteValue T>
inline void store_le(uint8_t* p, T v)
{
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U u = std::bit_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data, size_t pos = 0) : data_(data), pos_(pos) {}

    std::span<const uint8_t> data() const { return data_; }
    size_t pos() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }

    // True when n more bytes can be read from the cursor.
    bool need(uint64_t n) const { return pos_ <= data_.size() && n <= data_.size() - pos_; }

    // Moves the cursor; a position past the end is refused (the end itself is fine).
    bool seek(uint64_t pos)
    {
        if (pos > data_.size()) return false;
        pos_ = static_cast<size_t>(pos);
        return true;
    }
    bool skip(uint64_t n)
    {
        if (!need(n)) return false;
        pos_ += static_cast<size_t>(n);
        return true;
    }

    template <ByteValue T>
    std::optional<T> read()
    {
        if (!need(sizeof(T))) return std::nullopt;
        T v = load_le<T>(data_.data() + pos_);
        pos_ += sizeof(T);
        return v;
    }

    // Reads at an absolute offset without moving the cursor.
    template <ByteValue T>
    std::optional<T> read_at(uint64_t offset) const
    {
        if (offset > data_.size() || sizeof(T) > data_.size() - offset) return std::nullopt;
        return load_le<T>(data_.data() + offset);
    }

    std::optional<std::span<const uint8_t>> bytes(uint64_t n)
    {
        if (!need(n)) return std::nullopt;
        auto s = data_.subspan(pos_, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return s;
    }

    // The span [offset, offset + n) if it lies inside the data.
    std::optional<std::span<const uint8_t>> slice(uint64_t offset, uint64_t n) const
    {
        if (offset > data_.size() || n > data_.size() - offset) return std::nullopt;
        return data_.subspan(static_cast<size_t>(offset), static_cast<size_t>(n));
    }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

class ByteWriter {
public:
    template <ByteValue T>
    void put(T v)
    {
        size_t at = buf_.size();
        buf_.resize(at + sizeof(T));
        store_le<T>(buf_.data() + at, v);
    }
    // Overwrites an earlier value, e.g. a size or offset known only later.
    template <ByteValue T>
    void put_at(size_t offset, T v)
    {
        if (offset + sizeof(T) > buf_.size()) buf_.resize(offset + sizeof(T));
        store_le<T>(buf_.data() + offset, v);
    }
    void put_bytes(std::span<const uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    void put_string(std::string_view s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
    // A fixed-size text field: the text cut to `size` bytes, padded with zeros.
    void put_fixed_string(std::string_view s, size_t size)
    {
        size_t n = s.size() < size ? s.size() : size;
        buf_.insert(buf_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        buf_.resize(buf_.size() + (size - n), 0);
    }
    void put_zeros(size_t n) { buf_.resize(buf_.size() + n, 0); }
    void pad_to(size_t size)
    {
        if (buf_.size() < size) buf_.resize(size, 0);
    }
    size_t size() const { return buf_.size(); }
    const std::vector<uint8_t>& bytes() const { return buf_; }
    std::vector<uint8_t>& bytes() { return buf_; }
    std::vector<uint8_t> take() { return std::move(buf_); }

private:
    std::vector<uint8_t> buf_;
};

}  // namespace vask
