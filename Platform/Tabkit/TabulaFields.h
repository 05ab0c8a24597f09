/*
 * Turns a record's field blob into an index over one byte buffer, lets callers edit fields through
 * it, and writes the blob out again. Decoding copies the blob whole and points index entries at
 * the values in place; edits append new bytes and leave the old ones behind until a compaction
 * rewrites the buffer. Encoding gathers the indexed values in id order, so the index must stay
 * sorted: the binary search and the increasing ids of the format both rest on it. Index entries
 * hold offsets, not pointers, so the buffer may move.
 */
#pragma once
// Private to the Tabkit sources: the record-field codec. A record's fields are
// one blob: a version byte, then per field its id (u16), type (u8), length
// (u32) and bytes, ids strictly increasing, all little endian.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TabulaInternal.h"

namespace tabkit {

constexpr unsigned char kBlobVersion = 1;

// --- little-endian values ------------------------------------------------------

inline void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline std::uint16_t getU16(const char* p) {
    // Plain char may be signed; read that way, a byte of 0xFF would sign-extend and flood the
    // upper bits of the result.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}
inline std::uint32_t getU32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    // Each byte is widened before its shift: as a promoted int, 0x80 << 24 would not fit.
    return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
           (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}
inline std::uint64_t getU64(const char* p) {
    return static_cast<std::uint64_t>(getU32(p)) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
}

// --- record fields ---------------------------------------------------------------

// The fields of one record: their bytes in one buffer, an index sorted by id.
struct FieldRef {
    std::uint16_t id = 0;
    FieldType type = FieldType::Byte;
    // Offset of the value itself, past its header: the first field of a decoded blob has off 8,
    // after the version byte and seven header bytes.
    std::uint32_t off = 0;
    std::uint32_t len = 0;
};

// Checks shape only, not content. The typed readers rely on it, since they read their two or four
// bytes without looking at the length again.
inline bool validValue(FieldType type, const char* p, std::size_t n) {
    switch (type) {
        case FieldType::Byte:
            return n == 1;
        case FieldType::Short:
            return n == 2;
        case FieldType::Long:
        case FieldType::Float:
            return n == 4;
        case FieldType::Double:
            return n == 8;
        case FieldType::FloatArray:
            return n % 4 == 0;
        case FieldType::Text:
        case FieldType::Block:
            return true;
        case FieldType::Items: {
            if (n < 4) return false;
            const std::uint32_t size = getU32(p);
            // Item size first, then whole items: n = 16 with size 4 leaves 12 bytes, three items.
            // Size 0 is refused before the modulo, which would otherwise divide by zero.
            return size > 0 && (n - 4) % size == 0;
        }
        case FieldType::TextArray: {
            if (n < 4) return false;
            std::uint32_t count = getU32(p);
            std::size_t at = 4;
            // Each round takes at least four bytes, so a huge count runs out of input early. For
            // "ab" and an empty text the walk ends at 4 + 6 + 4 = 14, which must equal n.
            while (count-- > 0) {
                if (n - at < 4) return false;
                const std::uint32_t len = getU32(p + at);
                at += 4;
                // Written as a subtraction because at never exceeds n, whereas at + len could wrap
                // where size_t has 32 bits.
                if (n - at < len) return false;
                at += len;
            }
            return at == n;
        }
    }
    return false;
}

class Fields {
public:
    // Blob: version byte, then per field: id (u16), type (u8), length (u32),
    // bytes; ids strictly increasing. False when the blob is damaged.
    bool decode(const void* blob, std::size_t n) {
        // Emptied first, so that a refused blob leaves an empty record and not the previous one.
        clear();
        const char* src = static_cast<const char*>(blob);
        // The size limit keeps offsets within the 32 bits of FieldRef. A blob of just the version
        // byte is accepted as a record without fields.
        if (!src || n < 1 || static_cast<unsigned char>(src[0]) != kBlobVersion || n > 0xFFFFFFF0u) return false;
        m_arena.assign(src, n);
        const char* p = m_arena.data();
        std::size_t at = 1;
        // Starts below the smallest id, so that a first field with id 0 passes the increasing-id
        // test.
        int lastId = -1;
        while (at < n) {
            if (n - at < 7) return fail();
            const std::uint16_t id = getU16(p + at);
            const std::uint8_t type = static_cast<std::uint8_t>(p[at + 2]);
            const std::uint32_t len = getU32(p + at + 3);
            at += 7;
            if (static_cast<int>(id) <= lastId || type < 1 || type > kMaxFieldType || n - at < len) return fail();
            const FieldType t = static_cast<FieldType>(type);
            if (!validValue(t, p + at, len)) return fail();
            m_refs.push_back(FieldRef{id, t, static_cast<std::uint32_t>(at), len});
            lastId = id;
            at += len;
        }
        // Counts the version byte and the headers as live too, though no index entry points at
        // them.
        m_live = n;
        return true;
    }

    // Sizes the output in one pass and fills it in a second. A single Long field gives 1 + 7 + 4 =
    // 12 bytes; a record without fields gives one byte, which decode accepts.
    void encode(std::string& out) const {
        std::size_t total = 1;
        for (const FieldRef& f : m_refs) total += 7 + f.len;
        out.resize(total);
        char* p = out.data();
        *p++ = static_cast<char>(kBlobVersion);
        for (const FieldRef& f : m_refs) {
            p[0] = static_cast<char>(f.id & 0xFF);
            p[1] = static_cast<char>(f.id >> 8);
            p[2] = static_cast<char>(f.type);
            p[3] = static_cast<char>(f.len & 0xFF);
            p[4] = static_cast<char>((f.len >> 8) & 0xFF);
            p[5] = static_cast<char>((f.len >> 16) & 0xFF);
            p[6] = static_cast<char>(f.len >> 24);
            p += 7;
            if (f.len) std::memcpy(p, m_arena.data() + f.off, f.len);
            p += f.len;
        }
    }

    // The returned pointer goes into the index vector, so inserting or erasing a field can
    // invalidate it.
    const FieldRef* find(std::uint16_t id) const {
        auto it = lower(id);
        return (it != m_refs.end() && it->id == id) ? &*it : nullptr;
    }
    const char* data(const FieldRef& r) const { return m_arena.data() + r.off; }

    // Room for a value of n bytes under id (replacing any earlier value); the
    // pointer is valid until the next change.
    char* put(std::uint16_t id, FieldType type, std::size_t n) {
        // Compaction has to come before the offset is taken, as it moves all values. With 5000
        // bytes held and 2000 live it runs, since 5000 > 4000; buffers up to 4096 bytes are left
        // alone.
        if (m_arena.size() > 4096 && m_arena.size() > 2 * m_live) compact();
        const std::size_t off = m_arena.size();
        m_arena.resize(off + n);
        auto it = lower(id);
        if (it != m_refs.end() && it->id == id) {
            // The old bytes are only written off, not reused, even when the new value has the same
            // length.
            m_live -= it->len;
            *it = FieldRef{id, type, static_cast<std::uint32_t>(off), static_cast<std::uint32_t>(n)};
        } else {
            m_refs.insert(it, FieldRef{id, type, static_cast<std::uint32_t>(off), static_cast<std::uint32_t>(n)});
        }
        m_live += n;
        return m_arena.data() + off;
    }
    // The source must not lie in this record's own buffer: put can move that buffer before the
    // copy reads from it.
    void set(std::uint16_t id, FieldType type, const void* bytes, std::size_t n) {
        char* dst = put(id, type, n);
        if (n) std::memcpy(dst, bytes, n);
    }

    bool erase(std::uint16_t id) {
        auto it = lower(id);
        if (it == m_refs.end() || it->id != id) return false;
        m_live -= it->len;
        m_refs.erase(it);
        return true;
    }

    // Takes the value of id (or its absence) from another record.
    void copyFrom(const Fields& other, std::uint16_t id) {
        // The other record must be a different object, because set would otherwise copy from a
        // buffer it may just have moved.
        const FieldRef* r = other.find(id);
        if (r) {
            set(id, r->type, other.data(*r), r->len);
        } else {
            erase(id);
        }
    }

    void clear() {
        m_arena.clear();
        m_refs.clear();
        m_live = 0;
    }
    bool empty() const { return m_refs.empty(); }
    void swap(Fields& other) noexcept {
        m_arena.swap(other.m_arena);
        m_refs.swap(other.m_refs);
        std::swap(m_live, other.m_live);
    }

private:
    bool fail() {
        clear();
        return false;
    }
    std::vector<FieldRef>::iterator lower(std::uint16_t id) {
        // Finds the first entry whose id is not below the given one: the match if there is one,
        // else the place where an insert keeps the order.
        return std::lower_bound(m_refs.begin(), m_refs.end(), id,
                                [](const FieldRef& f, std::uint16_t v) { return f.id < v; });
    }
    std::vector<FieldRef>::const_iterator lower(std::uint16_t id) const {
        return std::lower_bound(m_refs.begin(), m_refs.end(), id,
                                [](const FieldRef& f, std::uint16_t v) { return f.id < v; });
    }
    void compact() {
        std::string fresh;
        fresh.reserve(m_live + 64);
        fresh.push_back(static_cast<char>(kBlobVersion));
        for (FieldRef& f : m_refs) {
            const std::size_t off = fresh.size();
            // Reads through the old offset, so f.off may change only after the append.
            fresh.append(m_arena.data() + f.off, f.len);
            f.off = static_cast<std::uint32_t>(off);
        }
        m_arena.swap(fresh);
        m_live = m_arena.size();
    }

    std::string m_arena;
    std::vector<FieldRef> m_refs;
    std::size_t m_live = 0;  // bytes of the arena still referenced
};

}  // namespace tabkit
