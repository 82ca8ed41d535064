#pragma once
// Little-endian bytes for the scene file: every value is written and read
// field by field, so the bytes depend neither on how a struct is laid out in
// memory nor on the host's byte order. Floats travel as their bit patterns
// (NaN payloads included).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace graincove {

template <class T>
inline void store_le(std::uint8_t* at, T value) {
    static_assert(std::is_unsigned_v<T>);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &value, sizeof value);
    } else {
        for (std::size_t k = 0; k < sizeof value; ++k) at[k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

template <class T>
inline T load_le(const std::uint8_t* at) {
    static_assert(std::is_unsigned_v<T>);
    T value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, sizeof value);
    } else {
        for (std::size_t k = 0; k < sizeof value; ++k) value |= static_cast<T>(static_cast<T>(at[k]) << (8 * k));
    }
    return value;
}

/// Writes into bytes the caller has already sized (the particle records,
/// whose total size is known up front); no bounds checks.
class BytePutter {
public:
    explicit BytePutter(std::uint8_t* at) : at_(at) {}
    void u8(std::uint8_t v) { *at_++ = v; }
    void u16(std::uint16_t v) { put(v); }
    void u32(std::uint32_t v) { put(v); }
    void u64(std::uint64_t v) { put(v); }
    void f32(float v) { put(std::bit_cast<std::uint32_t>(v)); }
    std::uint8_t* position() const { return at_; }

private:
    template <class T>
    void put(T v) {
        store_le(at_, v);
        at_ += sizeof v;
    }
    std::uint8_t* at_;
};

/// Reads from bytes the caller has checked to be long enough; no bounds
/// checks.
class ByteTaker {
public:
    explicit ByteTaker(const std::uint8_t* at) : at_(at) {}
    std::uint8_t u8() { return *at_++; }
    std::uint16_t u16() { return take<std::uint16_t>(); }
    std::uint32_t u32() { return take<std::uint32_t>(); }
    std::uint64_t u64() { return take<std::uint64_t>(); }
    float f32() { return std::bit_cast<float>(take<std::uint32_t>()); }
    const std::uint8_t* position() const { return at_; }

private:
    template <class T>
    T take() {
        T v = load_le<T>(at_);
        at_ += sizeof v;
        return v;
    }
    const std::uint8_t* at_;
};

/// Appends to a growing byte vector (headers and small sections).
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { append(v); }
    void u32(std::uint32_t v) { append(v); }
    void u64(std::uint64_t v) { append(v); }
    void f32(float v) { append(std::bit_cast<std::uint32_t>(v)); }
    void bytes(std::span<const std::uint8_t> b) {
        if (b.empty()) return;
        const std::size_t at = out_.size();
        out_.resize(at + b.size());
        std::memcpy(out_.data() + at, b.data(), b.size());
    }
    void tag(std::string_view four) { bytes({reinterpret_cast<const std::uint8_t*>(four.data()), 4}); }
    /// Grows the vector by `n` bytes and returns a putter at their start.
    BytePutter reserve_bytes(std::size_t n) {
        const std::size_t at = out_.size();
        out_.resize(at + n);
        return BytePutter(out_.data() + at);
    }
    std::size_t size() const { return out_.size(); }
    /// Overwrites a value written earlier (a length known only afterwards).
    void patch_u64(std::size_t offset, std::uint64_t v) { store_le(out_.data() + offset, v); }

private:
    template <class T>
    void append(T v) {
        const std::size_t at = out_.size();
        out_.resize(at + sizeof v);
        store_le(out_.data() + at, v);
    }
    std::vector<std::uint8_t>& out_;
};

/// Reads from untrusted bytes: every read is checked, and a read past the
/// end returns 0 and leaves the reader failed for good.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t u8() { return take<std::uint8_t>(); }
    std::uint16_t u16() { return take<std::uint16_t>(); }
    std::uint32_t u32() { return take<std::uint32_t>(); }
    std::uint64_t u64() { return take<std::uint64_t>(); }
    float f32() { return std::bit_cast<float>(take<std::uint32_t>()); }
    /// The next `n` bytes, or an empty span (and a failed reader) when fewer remain.
    std::span<const std::uint8_t> bytes(std::size_t n) {
        if (failed_ || n > remaining()) {
            failed_ = true;
            return {};
        }
        std::span<const std::uint8_t> b = bytes_.subspan(at_, n);
        at_ += n;
        return b;
    }
    std::size_t remaining() const { return bytes_.size() - at_; }
    bool failed() const { return failed_; }

private:
    template <class T>
    T take() {
        if (failed_ || sizeof(T) > remaining()) {
            failed_ = true;
            return 0;
        }
        T v = load_le<T>(bytes_.data() + at_);
        at_ += sizeof(T);
        return v;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace graincove
