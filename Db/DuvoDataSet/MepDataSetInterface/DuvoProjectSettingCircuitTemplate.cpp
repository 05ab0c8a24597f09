/*
 * Holds the default make-up of a circuit as plain values that are stored and returned as given,
 * without validation or conversion. A new template gets its own id and three empty entries in each
 * of three parallel switch lists, while the other defaults come from the member initialisers in
 * the header. Access to the switch lists runs through two shared helpers that check the index, so
 * a bad index never reaches a vector. Getters return copies, so changing a result does not change
 * the template.
 */
#include "DuvoProjectSettingCircuitTemplate.h"

#include <cstddef>
#include <utility>

#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {

namespace {

// The constructor sizes the lists with this value and the index check compares against it. Both
// must keep using the same constant, or an accepted index could lie past the end of a list.
constexpr std::size_t kSwitchComponentCount = 3;

// Negative indexes wrap to huge values and so fall outside as well.
bool IsSwitchIndex(int i) {
    // Indexes 0, 1 and 2 pass and 3 fails. With a 64-bit size_t, -1 becomes 18446744073709551615
    // and fails the same comparison, so no separate test for negatives is needed.
    return static_cast<std::size_t>(i) < kSwitchComponentCount;
}

// A bad index gives an empty text, which is also what an entry not yet set returns. Only the
// warning tells the two apart.
std::wstring SwitchEntry(const std::vector<std::wstring>& list, int i, const wchar_t* function,
                         const wchar_t* message) {
    if (!IsSwitchIndex(i)) {
        TESK_DEBUG_WARN(function, message, L"duvo", L"2024-06-01");
        return std::wstring();
    }
    return list[static_cast<std::size_t>(i)];
}

// A bad index leaves the list unchanged and, unlike reading, raises no warning. Writing to index 3
// therefore drops the text silently; the lists never grow.
void SetSwitchEntry(std::vector<std::wstring>& list, int i, std::wstring text) {
    if (IsSwitchIndex(i)) list[static_cast<std::size_t>(i)] = std::move(text);
}

}  // namespace

// Each list starts with three empty texts, so every valid index can be read or written at once
// without a resize.
DuvoProjectSettingCircuitTemplate::DuvoProjectSettingCircuitTemplate()
    : m_id(tesk::NewIdText(false)),
      m_switchComponentTypeId(kSwitchComponentCount),
      m_switchComponentId(kSwitchComponentCount),
      m_switchComponentTypeName(kSwitchComponentCount) {}

DuvoProjectSettingCircuitTemplate::~DuvoProjectSettingCircuitTemplate() = default;

// Every call makes a separate template with a newly generated id. To restore a stored one, the
// caller replaces that id through SetId.
tesk::OwnerPtr<DuvoProjectSettingCircuitTemplate> DuvoProjectSettingCircuitTemplate::Create() {
    return tesk::MakeOwner<DuvoProjectSettingCircuitTemplate>();
}

std::wstring DuvoProjectSettingCircuitTemplate::GetId() const {
    return m_id;
}
// The reference is only read: the text is copied and the caller's string stays as it was. The same
// holds for the other setters here that take a reference.
void DuvoProjectSettingCircuitTemplate::SetId(std::wstring& id) {
    m_id = id;
}

std::int32_t DuvoProjectSettingCircuitTemplate::GetIsApply() const {
    return m_isApply;
}
// Any integer is kept as it is and not reduced to 0 or 1.
void DuvoProjectSettingCircuitTemplate::SetIsApply(std::int32_t isApply) {
    m_isApply = isApply;
}

std::wstring DuvoProjectSettingCircuitTemplate::GetSystemTypeId() const {
    return m_systemTypeId;
}
void DuvoProjectSettingCircuitTemplate::SetSystemTypeId(std::wstring& systemTypeId) {
    m_systemTypeId = systemTypeId;
}

std::wstring DuvoProjectSettingCircuitTemplate::GetSystemTypeName() const {
    return m_systemTypeName;
}
// Id and name of the system type are independent fields. Setting one does not look up or refresh
// the other, so callers have to set both.
void DuvoProjectSettingCircuitTemplate::SetSystemTypeName(std::wstring& systemTypeName) {
    m_systemTypeName = systemTypeName;
}

MEPSystemClassification DuvoProjectSettingCircuitTemplate::GetSystemClassification() const {
    return m_systemClassification;
}
void DuvoProjectSettingCircuitTemplate::SetSystemClassification(MEPSystemClassification classification) {
    m_systemClassification = classification;
}

// The same index in the three switch lists describes the same switch component, here by its type
// id.
std::wstring DuvoProjectSettingCircuitTemplate::GetSwitchComponentTypeId(int i) const {
    return SwitchEntry(m_switchComponentTypeId, i, L"duvo::DuvoProjectSettingCircuitTemplate::GetSwitchComponentTypeId",
                       L"index i exceeds m_switchComponentTypeId");
}
void DuvoProjectSettingCircuitTemplate::SetSwitchComponentTypeId(int i, std::wstring typeId) {
    SetSwitchEntry(m_switchComponentTypeId, i, std::move(typeId));
}

std::wstring DuvoProjectSettingCircuitTemplate::GetSwitchComponentId(int i) const {
    return SwitchEntry(m_switchComponentId, i, L"duvo::DuvoProjectSettingCircuitTemplate::GetSwitchComponentId",
                       L"index i exceeds m_switchComponentId");
}
void DuvoProjectSettingCircuitTemplate::SetSwitchComponentId(int i, std::wstring componentId) {
    SetSwitchEntry(m_switchComponentId, i, std::move(componentId));
}

std::wstring DuvoProjectSettingCircuitTemplate::GetSwitchComponentTypeName(int i) const {
    return SwitchEntry(m_switchComponentTypeName, i,
                       L"duvo::DuvoProjectSettingCircuitTemplate::GetSwitchComponentTypeName",
                       L"index i exceeds m_switchComponentTypeName");
}
void DuvoProjectSettingCircuitTemplate::SetSwitchComponentTypeName(int i, std::wstring typeName) {
    SetSwitchEntry(m_switchComponentTypeName, i, std::move(typeName));
}

Phase DuvoProjectSettingCircuitTemplate::GetPhase() const {
    return m_phase;
}
void DuvoProjectSettingCircuitTemplate::SetPhase(Phase phase) {
    m_phase = phase;
}

std::wstring DuvoProjectSettingCircuitTemplate::GetFireProtectionMaterial() const {
    return m_fireProtectionMaterial;
}
// The spelling must match the interface's virtual exactly, because the header declares this method
// as override.
void DuvoProjectSettingCircuitTemplate::SetFireProtectionnMaterial(std::wstring& material) {
    m_fireProtectionMaterial = material;
}

std::wstring DuvoProjectSettingCircuitTemplate::GetWireTypeName() const {
    return m_wireTypeName;
}
void DuvoProjectSettingCircuitTemplate::SetWireTypeName(std::wstring& wireTypeName) {
    m_wireTypeName = wireTypeName;
}

std::wstring DuvoProjectSettingCircuitTemplate::GetWireTypeId() const {
    return m_wireTypeId;
}
void DuvoProjectSettingCircuitTemplate::SetWireTypeId(std::wstring& wireTypeId) {
    m_wireTypeId = wireTypeId;
}

std::wstring DuvoProjectSettingCircuitTemplate::GetWireSpec() const {
    return m_wireSpec;
}
void DuvoProjectSettingCircuitTemplate::SetWireSpec(std::wstring& wireSpec) {
    m_wireSpec = wireSpec;
}

// The count is text and starts out empty, so a caller that needs a number has to deal with the
// empty case before converting.
std::wstring DuvoProjectSettingCircuitTemplate::GetWireCount() const {
    return m_wireCount;
}
void DuvoProjectSettingCircuitTemplate::SetWireCount(std::wstring wireCount) {
    m_wireCount = std::move(wireCount);
}

std::wstring DuvoProjectSettingCircuitTemplate::GetConduitTypeId() const {
    return m_conduitTypeId;
}
void DuvoProjectSettingCircuitTemplate::SetConduitTypeId(std::wstring& conduitTypeId) {
    m_conduitTypeId = conduitTypeId;
}

std::wstring DuvoProjectSettingCircuitTemplate::GetConduitTypeName() const {
    return m_conduitTypeName;
}
void DuvoProjectSettingCircuitTemplate::SetConduitTypeName(std::wstring& conduitTypeName) {
    m_conduitTypeName = conduitTypeName;
}

std::int16_t DuvoProjectSettingCircuitTemplate::GetConduitSizeDn() const {
    return m_conduitSizeDn;
}
// The non-const reference accepts only a std::int16_t variable; a literal or an int variable does
// not bind to it.
void DuvoProjectSettingCircuitTemplate::SetConduitSizeDn(std::int16_t& sizeDn) {
    m_conduitSizeDn = sizeDn;
}

std::wstring DuvoProjectSettingCircuitTemplate::GetLayingMode() const {
    return m_layingMode;
}
// The text replaces the default from the header and is not compared with any list of known modes.
void DuvoProjectSettingCircuitTemplate::SetLayingMode(std::wstring& layingMode) {
    m_layingMode = layingMode;
}

}  // namespace duvo
