/*
 * Declares two owning classes that build on each other: the first gathers a group, a size module
 * and a connection serie under one material serie, and the second holds such a serie beside a
 * separate id. Ownership runs strictly downwards, and the getters lend out const pointers, so
 * changing a part means setting a new one. The connection serie's id is the exception, as it can
 * be changed in place.
 */
#pragma once
// MEP material serie entity, and the system material serie that pairs a serie id with
// one MEP material serie.
#include <cstdint>
#include <string>

#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemMaterialSerie.h"
#include "tesk/Constants.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class ProjectSettingMEPMaterialSerie : public IProjectSettingMEPMaterialSerie {
public:
    ProjectSettingMEPMaterialSerie();
    ~ProjectSettingMEPMaterialSerie() override;
    // Owned parts cannot be shared between two series; Clone duplicates them.
    ProjectSettingMEPMaterialSerie(const ProjectSettingMEPMaterialSerie&) = delete;
    ProjectSettingMEPMaterialSerie& operator=(const ProjectSettingMEPMaterialSerie&) = delete;

    static tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Create();

    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Clone() const override;

    std::wstring GetId() const override;
    void SetId(std::wstring& id) override;
    std::wstring GetName() const override;
    void SetName(std::wstring& name) override;
    const IProjectSettingMEPMaterialSerieGroup* GetSerieGroup() const override;
    // Takes the owner by value, so the call site has to move it in. SetSizeModule and
    // SetConnectionSerie take a reference and empty the caller's variable without a visible move.
    void SetSerieGroup(tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group) override;
    // Both shapes come from the size module, which is why they have no setter here.
    CableTrayShape GetTrayShape() const override;
    SectionType GetDuctShape() const override;
    PreferredJunctionType GetJunctionType() const override;
    void SetJunctionType(PreferredJunctionType type) override;
    DuvoProjectSettingMEPObjectType GetMEPType() const override;
    void SetMEPType(DuvoProjectSettingMEPObjectType type) override;
    MEPDisciplineId GetDisciplineId() const override;
    void SetDisciplineId(MEPDisciplineId discipline) override;
    std::int64_t GetCreateTime() const override;
    void SetCreateTime(std::int64_t createTime) override;
    const IProjectSettingSizeModule* GetSizeModule() const override;
    void SetSizeModule(tesk::OwnerPtr<IProjectSettingSizeModule>& sizeModule) override;
    double GetMinSize() const override;
    void SetMinSize(double size) override;
    double GetMaxSize() const override;
    void SetMaxSize(double size) override;
    void SetConnectionSerieId(std::wstring& id) override;
    // For callers that need an owned, changeable copy; GetConnectionSerie only lends a const
    // pointer.
    tesk::OwnerPtr<IProjectSettingConnectionSerie> CloneConnectionSerie() const override;
    const IProjectSettingConnectionSerie* GetConnectionSerie() const override;
    void SetConnectionSerie(tesk::OwnerPtr<IProjectSettingConnectionSerie>& connectionSerie) override;

private:
    std::wstring m_id;
    std::wstring m_name;
    PreferredJunctionType m_junctionType = PreferredJunction_Tee;
    // A new serie covers sizes from 0 up to the model's maximum, so it sets no narrower limit
    // until the range is changed. The setters do not compare the two values.
    double m_minSize = 0.0;
    double m_maxSize = tesk::Constants::MAX_MODEL_SIZE;
    DuvoProjectSettingMEPObjectType m_mepType = MEPObjectType_Pipe;
    // Plumbing goes with the default pipe type. SetMEPType does not adjust it, so changing the
    // type calls for setting the discipline too.
    MEPDisciplineId m_disciplineId = MEPDiscipline_Plumbing;
    std::int64_t m_createTime = 0;
    // Each of these three may be null. The group and size module are private copies of shared
    // settings, matched to them by id, while the connection serie belongs to this serie alone.
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> m_opSerieGroup;
    tesk::OwnerPtr<IProjectSettingSizeModule> m_opSizeModule;
    tesk::OwnerPtr<IProjectSettingConnectionSerie> m_opConnectionSerie;
};

class ProjectSettingSystemMaterialSerie : public IProjectSettingSystemMaterialSerie {
public:
    ProjectSettingSystemMaterialSerie();
    ~ProjectSettingSystemMaterialSerie() override;
    ProjectSettingSystemMaterialSerie(const ProjectSettingSystemMaterialSerie&) = delete;
    ProjectSettingSystemMaterialSerie& operator=(const ProjectSettingSystemMaterialSerie&) = delete;

    static tesk::OwnerPtr<IProjectSettingSystemMaterialSerie> Create();

    std::wstring GetSerieId() const override;
    void SetSerieId(std::wstring& id) override;
    const IProjectSettingMEPMaterialSerie* GetMEPMaterialSerie() const override;
    void SetMEPMaterialSerie(tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie) override;

private:
    // Independent of the id inside the owned serie; no method here keeps the two in step.
    std::wstring m_serieId;
    // Null until set, and destroyed together with this object.
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> m_opMEPMaterialSerie;
};

}  // namespace duvo
