/*
 * Carries one component between the database and its users: ReadComponents fills it through the
 * setters, and SaveComponentList reads it back through the getters. Name, type and properties are
 * not part of the interface, so code holding just the interface cannot reach them.
 */
#pragma once
// A component as the component database holds it.
#include <cstdint>
#include <map>
#include <string>

#include "IDuvoProjectSettingComponent.h"

namespace duvo {

class DuvoProjectSettingComponent final : public IDuvoProjectSettingComponent {
public:
    // Leaves the id empty, and SaveComponentList refuses such a component until SetId has given it
    // one.
    DuvoProjectSettingComponent() = default;
    DuvoProjectSettingComponent(std::wstring id, std::wstring categoryCode);
    DuvoProjectSettingComponent(const DuvoProjectSettingComponent&) = default;
    DuvoProjectSettingComponent& operator=(const DuvoProjectSettingComponent&) = default;
    ~DuvoProjectSettingComponent() override = default;

    std::wstring GetId() const override { return m_id; }
    std::wstring GetCategoryCode() const override { return m_categoryCode; }
    tesk::OwnerPtr<IDuvoProjectSettingComponent> Clone() const override;

    // 1 for a first release.
    std::int32_t GetVersion() const override { return m_version; }
    std::int64_t GetPublicComponentId() const override { return m_publicComponentId; }
    std::wstring GetName() const { return m_name; }
    // The type (size or model) of the product that this component is.
    std::wstring GetTypeId() const { return m_typeId; }
    // Named values that conditions of a component query are matched against.
    const std::map<std::wstring, std::wstring>& GetProperties() const { return m_properties; }

    // Changes this object alone. Saving it afterwards stores it under the new id and leaves the
    // row of the old id in place; UpdateAllComponentId renames stored ids.
    void SetId(const std::wstring& id) { m_id = id; }
    void SetCategoryCode(const std::wstring& code) { m_categoryCode = code; }
    void SetVersion(std::int32_t version) { m_version = version; }
    void SetPublicComponentId(std::int64_t id) { m_publicComponentId = id; }
    void SetName(const std::wstring& name) { m_name = name; }
    void SetTypeId(const std::wstring& typeId) { m_typeId = typeId; }
    // Setting a name again overwrites its value, so a name has one value at most.
    void SetProperty(const std::wstring& name, const std::wstring& value) { m_properties[name] = value; }

private:
    std::wstring m_id;
    std::wstring m_categoryCode;
    std::int32_t m_version = 1;
    std::int64_t m_publicComponentId = 0;
    std::wstring m_name;
    std::wstring m_typeId;
    std::map<std::wstring, std::wstring> m_properties;
};

}  // namespace duvo
