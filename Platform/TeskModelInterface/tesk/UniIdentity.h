#pragma once
#include "tesk/GuidUtils.h"

namespace tesk {

// A model-wide identity built on a GUID.
class UniIdentity {
public:
    UniIdentity() = default;
    explicit UniIdentity(const Guid& guid) : m_guid(guid) {}
    const Guid& GetGuid() const { return m_guid; }
    bool operator==(const UniIdentity&) const = default;

private:
    Guid m_guid;
};

// A fresh setting id: a new GUID in lower case without braces.
std::wstring NewIdText(bool upperCase = false);

}  // namespace tesk
