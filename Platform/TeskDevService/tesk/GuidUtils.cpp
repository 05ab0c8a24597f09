#include "tesk/GuidUtils.h"

#include <sys/random.h>
#include <uuid/uuid.h>

#include <cstring>

namespace tesk {
namespace {

// Random bytes from the kernel, fetched a page at a time: every setting object
// gets a fresh id, and one system call per id dominated reading large tables.
class RandomPool {
public:
    bool Take(std::uint8_t* out, std::size_t size) {
        if (m_used + size > sizeof(m_bytes)) {
            if (!Refill()) return false;
        }
        std::memcpy(out, m_bytes + m_used, size);
        m_used += size;
        return true;
    }

private:
    bool Refill() {
        std::size_t filled = 0;
        while (filled < sizeof(m_bytes)) {
            const ssize_t n = getrandom(m_bytes + filled, sizeof(m_bytes) - filled, 0);
            if (n <= 0) return false;
            filled += static_cast<std::size_t>(n);
        }
        m_used = 0;
        return true;
    }

    std::uint8_t m_bytes[4096];
    std::size_t m_used = sizeof(m_bytes);
};

}  // namespace

Guid GuidUtils::Generate() {
    Guid guid;
    thread_local RandomPool pool;
    if (!pool.Take(guid.bytes.data(), guid.bytes.size())) {
        uuid_t raw;
        uuid_generate_random(raw);
        std::memcpy(guid.bytes.data(), raw, guid.bytes.size());
        return guid;
    }
    // A version-4 (random) GUID.
    guid.bytes[6] = static_cast<std::uint8_t>((guid.bytes[6] & 0x0F) | 0x40);
    guid.bytes[8] = static_cast<std::uint8_t>((guid.bytes[8] & 0x3F) | 0x80);
    return guid;
}

std::wstring GuidUtils::ToString(const Guid& guid, bool upperCase, bool withBraces) {
    const wchar_t* digits = upperCase ? L"0123456789ABCDEF" : L"0123456789abcdef";
    // Filled in place: every setting object formats one id when it is made.
    wchar_t text[38];
    std::size_t n = 0;
    if (withBraces) text[n++] = L'{';
    for (std::size_t i = 0; i < guid.bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = L'-';
        text[n++] = digits[guid.bytes[i] >> 4];
        text[n++] = digits[guid.bytes[i] & 0x0F];
    }
    if (withBraces) text[n++] = L'}';
    return std::wstring(text, n);
}

}  // namespace tesk
