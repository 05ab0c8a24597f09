/*
 * Gives tests a settings component with a chosen id and category code whose lifetime can be
 * followed. Constructors raise one counter shared by the whole class and the destructor lowers it,
 * so a test reads the counter before an operation and compares afterwards to find components that
 * were destroyed or left behind.
 */
#pragma once
// A component of the host's component library, reduced to what fitting entries use.
#include <cstdint>
#include <string>
#include <utility>

#include "IDuvoProjectSettingComponent.h"
#include "tesk/OwnerPtr.h"

namespace duvo::test {

class FakeComponent : public IDuvoProjectSettingComponent {
public:
    FakeComponent(std::wstring id, std::wstring categoryCode)
        : m_id(std::move(id)), m_categoryCode(std::move(categoryCode)) {
        ++s_live;
    }
    // Counts the copy made by Clone(). An implicit copy constructor would skip the increment while
    // the destructor still decremented, leaving the counter one too low per copy.
    FakeComponent(const FakeComponent& other)
        : IDuvoProjectSettingComponent(other), m_id(other.m_id), m_categoryCode(other.m_categoryCode) {
        ++s_live;
    }
    FakeComponent& operator=(const FakeComponent&) = delete;
    ~FakeComponent() override { --s_live; }

    std::wstring GetId() const override { return m_id; }
    std::wstring GetCategoryCode() const override { return m_categoryCode; }
    std::int32_t GetVersion() const override { return 1; }
    std::int64_t GetPublicComponentId() const override { return 0; }
    tesk::OwnerPtr<IDuvoProjectSettingComponent> Clone() const override {
        return tesk::OwnerPtr<IDuvoProjectSettingComponent>(new FakeComponent(*this));
    }

    // Components alive right now, so tests can see which ones were destroyed.
    static inline int s_live = 0;

private:
    std::wstring m_id;
    std::wstring m_categoryCode;
};

inline tesk::OwnerPtr<IDuvoProjectSettingComponent> MakeComponent(const std::wstring& id,
                                                                  const std::wstring& categoryCode = L"16300000") {
    return tesk::OwnerPtr<IDuvoProjectSettingComponent>(new FakeComponent(id, categoryCode));
}

}  // namespace duvo::test
