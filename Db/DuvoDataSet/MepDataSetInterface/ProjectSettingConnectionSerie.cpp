/*
 * Keeps an ordered list of fittings, each with a part type, a rule group, a min and max value and
 * a component that the serie owns. AddFitting moves a component in, and the query methods walk the
 * list and hand out raw pointers to the components, so their results last only as long as the
 * entries do. Clone copies the components too, which leaves the two series independent, and gives
 * the new serie its own id.
 */
#include "ProjectSettingConnectionSerie.h"

#include <new>
#include <utility>

#include "SettingListRows.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {

namespace {
const wchar_t* const kAuthor = L"duvo";
const wchar_t* const kDate = L"2026-12-27";
}  // namespace

// Each new serie gets its own generated id, which is why a clone differs from its source in id
// unless SetId follows.
ProjectSettingConnectionSerie::ProjectSettingConnectionSerie() : m_id(tesk::NewIdText()) {}

ProjectSettingConnectionSerie::~ProjectSettingConnectionSerie() = default;

tesk::OwnerPtr<IProjectSettingConnectionSerie> ProjectSettingConnectionSerie::Create() {
    // A failed allocation gives an empty owner here, not an exception.
    return tesk::OwnerPtr<IProjectSettingConnectionSerie>(new (std::nothrow) ProjectSettingConnectionSerie());
}

// The copy takes the name, both types and the fittings in their order, but not the id. An empty
// owner means failure, so callers must test for it.
tesk::OwnerPtr<IProjectSettingConnectionSerie> ProjectSettingConnectionSerie::Clone() const {
    tesk::OwnerPtr<IProjectSettingConnectionSerie> copy = IProjectSettingConnectionSerie::Create();
    if (!copy) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingConnectionSerie::Clone", L"retSerie为空", kAuthor, kDate);
        return {};
    }
    std::wstring name = m_name;
    copy->SetName(name);
    copy->SetConnectionType(m_connectionType);
    copy->SetObjectType(m_objectType);
    for (const ProjectSettingFittingEntry& product : m_fittingList) {
        // An entry without a component fails the whole clone, so the caller never receives a serie
        // that silently has fewer fittings than the source.
        if (!product.m_opComponent) {
            TESK_DEBUG_WARN(L"duvo::ProjectSettingConnectionSerie::Clone", L"product.m_opComponent为空", kAuthor,
                            kDate);
            return {};
        }
        // The component is cloned because each entry is its sole owner. It needs a named variable,
        // since AddFitting takes the owner by non-const reference and moves out of it.
        tesk::OwnerPtr<IDuvoProjectSettingComponent> component = product.m_opComponent->Clone();
        copy->AddFitting(product.m_partType, product.m_ruleGroupType, component, product.m_min, product.m_max);
    }
    return copy;
}

std::wstring ProjectSettingConnectionSerie::GetId() const {
    return m_id;
}

void ProjectSettingConnectionSerie::SetId(std::wstring& id) {
    m_id = id;
}

std::wstring ProjectSettingConnectionSerie::GetName() const {
    return m_name;
}

void ProjectSettingConnectionSerie::SetName(std::wstring& name) {
    m_name = name;
}

MEPConnectorType ProjectSettingConnectionSerie::GetConnectionType() const {
    return m_connectionType;
}

void ProjectSettingConnectionSerie::SetConnectionType(MEPConnectorType type) {
    m_connectionType = type;
}

DuvoProjectSettingMEPObjectType ProjectSettingConnectionSerie::GetObjectType() const {
    return m_objectType;
}

void ProjectSettingConnectionSerie::SetObjectType(DuvoProjectSettingMEPObjectType type) {
    m_objectType = type;
}

// Takes the component out of the caller's owner even though it is passed by reference; the caller
// must not rely on it afterwards. The range is stored as given, and an entry with the same part
// and group as an earlier one is added beside it.
void ProjectSettingConnectionSerie::AddFitting(FittingPartType part, RoutingPreferenceRuleGroupType group,
                                               tesk::OwnerPtr<IDuvoProjectSettingComponent>& component, double min,
                                               double max) {
    ProjectSettingFittingEntry entry;
    entry.m_partType = part;
    entry.m_ruleGroupType = group;
    entry.m_min = min;
    entry.m_max = max;
    entry.m_opComponent = std::move(component);
    // The entry has to be moved, as its owning pointer cannot be copied.
    m_fittingList.push_back(std::move(entry));
}

void ProjectSettingConnectionSerie::DeleteFitting(int row) {
    // A row outside the list would erase past its end.
    if (const wchar_t* problem =
            EraseListRow(m_fittingList, row, L"m_fittingList is empty", L"index row exceeds m_fittingList")) {
        TESK_DEBUG_WARN(L"duvo::ProjectSettingConnectionSerie::DeleteFitting", problem, kAuthor, kDate);
    }
}

// Destroys the entries with their components, so pointers from earlier queries become invalid.
void ProjectSettingConnectionSerie::ClearFitting() {
    m_fittingList.clear();
}

// Returns one view per fitting, in list order, so an index in the result is also the row that
// DeleteFitting expects until the list changes. The views copy the plain values but only borrow
// the component.
std::vector<IDuvoProjectSettingFittingComponentConst> ProjectSettingConnectionSerie::GetProducts() const {
    std::vector<IDuvoProjectSettingFittingComponentConst> products;
    products.reserve(m_fittingList.size());
    for (const ProjectSettingFittingEntry& entry : m_fittingList) {
        IDuvoProjectSettingFittingComponentConst view;
        view.m_partType = entry.m_partType;
        view.m_ruleGroupType = entry.m_ruleGroupType;
        view.m_min = entry.m_min;
        view.m_max = entry.m_max;
        view.m_pComponent = entry.m_opComponent.get();
        products.push_back(view);
    }
    return products;
}

// Keeps list order and returns an empty vector when nothing matches. Example: if entries 0 and 2
// of three have the requested part type, the result holds their two components, and the position
// in it is no longer a row number.
std::vector<const IDuvoProjectSettingComponent*> ProjectSettingConnectionSerie::GetFittingProducts(
    FittingPartType part) const {
    std::vector<const IDuvoProjectSettingComponent*> components;
    for (const ProjectSettingFittingEntry& entry : m_fittingList) {
        if (entry.m_partType == part) components.push_back(entry.m_opComponent.get());
    }
    return components;
}

// Same walk as GetFittingProducts, but selecting by rule group, so one result can mix part types.
std::vector<const IDuvoProjectSettingComponent*> ProjectSettingConnectionSerie::GetFittingProductsByRoutingGroupType(
    RoutingPreferenceRuleGroupType group) const {
    std::vector<const IDuvoProjectSettingComponent*> components;
    for (const ProjectSettingFittingEntry& entry : m_fittingList) {
        if (entry.m_ruleGroupType == group) components.push_back(entry.m_opComponent.get());
    }
    return components;
}

}  // namespace duvo
