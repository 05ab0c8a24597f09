/*
 * Builds a component from its id and category code, and clones it by copy construction, so the
 * clone carries its properties too.
 */
#include "DuvoProjectSettingComponent.h"

#include <utility>

namespace duvo {

DuvoProjectSettingComponent::DuvoProjectSettingComponent(std::wstring id, std::wstring categoryCode)
    : m_id(std::move(id)), m_categoryCode(std::move(categoryCode)) {}

tesk::OwnerPtr<IDuvoProjectSettingComponent> DuvoProjectSettingComponent::Clone() const {
    return tesk::OwnerPtr<IDuvoProjectSettingComponent>(new DuvoProjectSettingComponent(*this));
}

}  // namespace duvo
