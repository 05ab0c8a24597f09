#include "tesk/GuidUtils.h"

#include <uuid/uuid.h>

namespace tesk {

Guid GuidUtils::Generate() {
    uuid_t raw;
    uuid_generate_random(raw);
    Guid guid;
    for (std::size_t i = 0; i < guid.bytes.size(); ++i) guid.bytes[i] = raw[i];
    return guid;
}

std::wstring GuidUtils::ToString(const Guid& guid, bool upperCase, bool withBraces) {
    const wchar_t* digits = upperCase ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring text;
    text.reserve(38);
    if (withBraces) text += L'{';
    for (std::size_t i = 0; i < guid.bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += L'-';
        text += digits[guid.bytes[i] >> 4];
        text += digits[guid.bytes[i] & 0x0F];
    }
    if (withBraces) text += L'}';
    return text;
}

}  // namespace tesk
