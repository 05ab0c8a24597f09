/*
 * Gives abstract access to one circuit template as getter and setter pairs: the system type it
 * belongs to, three switch component slots, then phase, wire, conduit and laying mode. Each switch
 * slot has a type id, a component id and a type name, set by separate calls with the same index.
 * The interface has no save call; a finished template is handed to the circuit template container.
 */
#pragma once
// The default make-up of an electrical circuit of one system type.
#include <cstdint>
#include <string>

#include "DuvoDataSetEnums.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class IDuvoProjectSettingCircuitTemplate {
public:
    virtual ~IDuvoProjectSettingCircuitTemplate() = default;

    virtual std::wstring GetId() const = 0;
    // Needs a named, non-const string, as do most string setters here; the switch component and
    // wire count setters take theirs by value and accept literals.
    virtual void SetId(std::wstring& id) = 0;
    virtual std::int32_t GetIsApply() const = 0;
    virtual void SetIsApply(std::int32_t isApply) = 0;
    virtual std::wstring GetSystemTypeId() const = 0;
    // Id and name have separate setters, so a caller that changes the system type sets both to
    // keep them matching.
    virtual void SetSystemTypeId(std::wstring& systemTypeId) = 0;
    virtual std::wstring GetSystemTypeName() const = 0;
    virtual void SetSystemTypeName(std::wstring& systemTypeName) = 0;
    virtual MEPSystemClassification GetSystemClassification() const = 0;
    virtual void SetSystemClassification(MEPSystemClassification classification) = 0;

    // Switch components are indexed 0 to 2; setters ignore any other index.
    virtual std::wstring GetSwitchComponentTypeId(int i) const = 0;
    // Index 2 is the last slot, so a call with 3 changes nothing and reports nothing.
    virtual void SetSwitchComponentTypeId(int i, std::wstring typeId) = 0;
    virtual std::wstring GetSwitchComponentId(int i) const = 0;
    virtual void SetSwitchComponentId(int i, std::wstring componentId) = 0;
    virtual std::wstring GetSwitchComponentTypeName(int i) const = 0;
    virtual void SetSwitchComponentTypeName(int i, std::wstring typeName) = 0;

    virtual Phase GetPhase() const = 0;
    virtual void SetPhase(Phase phase) = 0;
    virtual std::wstring GetFireProtectionMaterial() const = 0;
    virtual void SetFireProtectionnMaterial(std::wstring& material) = 0;
    virtual std::wstring GetWireTypeName() const = 0;
    virtual void SetWireTypeName(std::wstring& wireTypeName) = 0;
    virtual std::wstring GetWireTypeId() const = 0;
    virtual void SetWireTypeId(std::wstring& wireTypeId) = 0;
    virtual std::wstring GetWireSpec() const = 0;
    virtual void SetWireSpec(std::wstring& wireSpec) = 0;
    // The count is text, not a number, so a caller that calculates with it has to convert it
    // first.
    virtual std::wstring GetWireCount() const = 0;
    virtual void SetWireCount(std::wstring wireCount) = 0;
    virtual std::wstring GetConduitTypeId() const = 0;
    virtual void SetConduitTypeId(std::wstring& conduitTypeId) = 0;
    virtual std::wstring GetConduitTypeName() const = 0;
    virtual void SetConduitTypeName(std::wstring& conduitTypeName) = 0;
    virtual std::int16_t GetConduitSizeDn() const = 0;
    // The reference binds only to a std::int16_t variable; an int variable or a literal does not
    // compile.
    virtual void SetConduitSizeDn(std::int16_t& sizeDn) = 0;
    virtual std::wstring GetLayingMode() const = 0;
    virtual void SetLayingMode(std::wstring& layingMode) = 0;

    // A new template in its default state, made by the published factory; empty
    // while no factory is published.
    static tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> Create();

protected:
    // Protected, so templates come from Create() or the factory and cannot be copied through this
    // interface.
    IDuvoProjectSettingCircuitTemplate() = default;
    IDuvoProjectSettingCircuitTemplate(const IDuvoProjectSettingCircuitTemplate&) = default;
    IDuvoProjectSettingCircuitTemplate& operator=(const IDuvoProjectSettingCircuitTemplate&) = default;
};

}  // namespace duvo
