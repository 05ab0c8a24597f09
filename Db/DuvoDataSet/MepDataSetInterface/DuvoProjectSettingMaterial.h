#pragma once
// A material of one discipline and MEP object type (record class "MTS").
#include <cstdint>
#include <string>

#include "DuvoDataSetEnums.h"
#include "IProjectSettingMaterial.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

class ProjectSettingMaterial : public IProjectSettingMaterial {
public:
    // A new material in its default state; empty when no object could be made.
    static tesk::OwnerPtr<IProjectSettingMaterial> Create();

    ProjectSettingMaterial();
    // Copies every field, the id included.
    ProjectSettingMaterial(const ProjectSettingMaterial& other);
    ProjectSettingMaterial& operator=(const ProjectSettingMaterial& other);
    ~ProjectSettingMaterial() override;

    // A copy with a fresh id, made through the published factory.
    tesk::OwnerPtr<IProjectSettingMaterial> Clone() const override;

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
    MEPDisciplineId m_disciplineId = MEPDiscipline_Plumbing;
    DuvoProjectSettingMEPObjectType m_mepType = MEPObjectType_Pipe;
    std::int64_t m_createTime = 0;
};

}  // namespace duvo
