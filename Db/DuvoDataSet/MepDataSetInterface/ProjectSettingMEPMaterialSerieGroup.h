#pragma once
// A group of MEP material series of one discipline and MEP object type (record
// class "MSG").
#include <cstdint>
#include <string>

#include "DuvoDataSetEnums.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class ProjectSettingMEPMaterialSerieGroup : public IProjectSettingMEPMaterialSerieGroup {
public:
    // A new group in its default state; empty when no object could be made.
    static tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> Create();

    ProjectSettingMEPMaterialSerieGroup();
    ProjectSettingMEPMaterialSerieGroup(const ProjectSettingMEPMaterialSerieGroup&) = delete;
    ProjectSettingMEPMaterialSerieGroup& operator=(const ProjectSettingMEPMaterialSerieGroup&) = delete;
    ~ProjectSettingMEPMaterialSerieGroup() override;

    // A copy with a fresh id, made through the published factory.
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> Clone() const override;

    std::wstring GetId() const override;
    void SetId(std::wstring& id) override;
    std::wstring GetName() const override;
    void SetName(std::wstring& name) override;
    DuvoProjectSettingMEPObjectType GetMEPType() const override;
    void SetMEPType(DuvoProjectSettingMEPObjectType type) override;
    MEPDisciplineId GetDisciplineId() const override;
    void SetDisciplineId(MEPDisciplineId discipline) override;
    std::int64_t GetCreateTime() const override;
    void SetCreateTime(std::int64_t createTime) override;

private:
    std::wstring m_id;
    std::wstring m_name;
    DuvoProjectSettingMEPObjectType m_mepType = MEPObjectType_Pipe;
    MEPDisciplineId m_disciplineId = MEPDiscipline_Plumbing;
    std::int64_t m_createTime = 0;
};

}  // namespace duvo
