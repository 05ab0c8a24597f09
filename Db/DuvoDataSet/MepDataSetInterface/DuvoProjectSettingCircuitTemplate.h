/*
 * Declares a value-like entity that keeps the defaults of a circuit behind the circuit template
 * interface. Member initialisers supply the starting values and the constructor adds what they
 * cannot: the generated id and the sized switch lists. The fields are independent of each other,
 * so setting an id does not update the matching name.
 */
#pragma once
// The circuit template entity: what an electrical circuit of one system type is made
// of by default.
#include <cstdint>
#include <string>
#include <vector>

#include "IDuvoProjectSettingCircuitTemplate.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

// All state is held by value, so the default copy operations give a fully separate object.
class DuvoProjectSettingCircuitTemplate : public IDuvoProjectSettingCircuitTemplate {
public:
    DuvoProjectSettingCircuitTemplate();
    // A copy carries the id of its source. Give it another one through SetId if both are to be
    // kept apart by id.
    DuvoProjectSettingCircuitTemplate(const DuvoProjectSettingCircuitTemplate&) = default;
    DuvoProjectSettingCircuitTemplate& operator=(const DuvoProjectSettingCircuitTemplate&) = default;
    ~DuvoProjectSettingCircuitTemplate() override;

    // The concrete class, so the host can reach the template without a cast.
    static tesk::OwnerPtr<DuvoProjectSettingCircuitTemplate> Create();

    std::wstring GetId() const override;
    // Setters with a non-const reference need a named variable; a temporary or a string literal
    // does not compile.
    void SetId(std::wstring& id) override;
    std::int32_t GetIsApply() const override;
    void SetIsApply(std::int32_t isApply) override;
    std::wstring GetSystemTypeId() const override;
    void SetSystemTypeId(std::wstring& systemTypeId) override;
    std::wstring GetSystemTypeName() const override;
    void SetSystemTypeName(std::wstring& systemTypeName) override;
    MEPSystemClassification GetSystemClassification() const override;
    void SetSystemClassification(MEPSystemClassification classification) override;
    // Valid indexes are 0 to 2, for the other switch accessors as well.
    std::wstring GetSwitchComponentTypeId(int i) const override;
    void SetSwitchComponentTypeId(int i, std::wstring typeId) override;
    std::wstring GetSwitchComponentId(int i) const override;
    void SetSwitchComponentId(int i, std::wstring componentId) override;
    std::wstring GetSwitchComponentTypeName(int i) const override;
    void SetSwitchComponentTypeName(int i, std::wstring typeName) override;
    Phase GetPhase() const override;
    void SetPhase(Phase phase) override;
    std::wstring GetFireProtectionMaterial() const override;
    void SetFireProtectionnMaterial(std::wstring& material) override;
    std::wstring GetWireTypeName() const override;
    void SetWireTypeName(std::wstring& wireTypeName) override;
    std::wstring GetWireTypeId() const override;
    void SetWireTypeId(std::wstring& wireTypeId) override;
    std::wstring GetWireSpec() const override;
    void SetWireSpec(std::wstring& wireSpec) override;
    std::wstring GetWireCount() const override;
    void SetWireCount(std::wstring wireCount) override;
    std::wstring GetConduitTypeId() const override;
    void SetConduitTypeId(std::wstring& conduitTypeId) override;
    std::wstring GetConduitTypeName() const override;
    void SetConduitTypeName(std::wstring& conduitTypeName) override;
    std::int16_t GetConduitSizeDn() const override;
    void SetConduitSizeDn(std::int16_t& sizeDn) override;
    std::wstring GetLayingMode() const override;
    void SetLayingMode(std::wstring& layingMode) override;

private:
    std::wstring m_id;
    // Zero until set, so a new template starts as not applied.
    std::int32_t m_isApply = 0;
    std::wstring m_systemTypeId;
    std::wstring m_systemTypeName;
    MEPSystemClassification m_systemClassification = MEPSystemClassification_CircuitDefault;
    // Always three entries, one per switch component.
    std::vector<std::wstring> m_switchComponentTypeId;
    // Parallel to the type ids: entry i of all three lists belongs to one switch component.
    std::vector<std::wstring> m_switchComponentId;
    std::vector<std::wstring> m_switchComponentTypeName;
    Phase m_phase = Phase_Single;
    // This default and the wire and conduit ones below are names or plain texts; the matching type
    // ids start empty, so a new template has a wire type name but no wire type id.
    std::wstring m_fireProtectionMaterial = L"ZR";
    std::wstring m_wireTypeId;
    std::wstring m_wireTypeName = L"BV";
    std::wstring m_wireSpec = L"2.5";
    std::wstring m_wireCount;
    std::wstring m_conduitTypeId;
    std::wstring m_conduitTypeName = L"SC";
    // Zero until a size is set.
    std::int16_t m_conduitSizeDn = 0;
    std::wstring m_layingMode = L"SR";
};

}  // namespace duvo
