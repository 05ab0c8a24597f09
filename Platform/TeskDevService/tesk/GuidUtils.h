#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tesk {

struct Guid {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
};

class GuidUtils {
public:
    // A new random GUID.
    static Guid Generate();
    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"; upper-case hex digits and braces on request.
    static std::wstring ToString(const Guid& guid, bool upperCase, bool withBraces);
};

}  // namespace tesk
