// fill: a new settings file with a small project's settings of every kind, written
// through the host interfaces and read back to see that all of it was stored.
#include "FillCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "DuvoDataSetEnums.h"
#include "HostText.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"
#include "ReportCommands.h"

namespace duvo::host {
namespace {

// A row's position in kFillMaterials is its identity during the fill: ModuleSample::material and
// FillIds::materials both use that index, so the name is only what gets stored.
struct MaterialSample {
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
};

// Describes one size module of any type. MakeModule copies pipeSizes and ductSizes without looking
// at type, and reads the cable fields only when type is MEPObjectType_Cable, so a row must fill
// the list that suits its type and leave the others empty.
struct ModuleSample {
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
    int material;                                   // index into kFillMaterials, -1 for none
    std::vector<ProjectSettingPipeSize> pipeSizes;  // pipes and conduits
    std::vector<ProjectSettingDuctSize> ductSizes;  // ducts and cable trays
    const wchar_t* cableTypeName;                   // cables only
    std::vector<ProjectSettingCableSpec> cableSizes;
};

// A serie refers to its group by the row's position in kFillGroups, and a group holds no list of
// its series.
struct GroupSample {
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
};

// module and group are positions in other sample lists. Inserting or removing a row in the middle
// of those lists silently points a serie at a different module or group, so new rows belong at the
// end.
struct SerieSample {
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
    // In the sample rows the range runs from the smallest to the largest nominal size of the
    // serie's module: the PPR serie has 15 to 50, and its module's DN values start at 15 and end
    // at 50. Nothing derives or checks this, so change both together.
    double minSize;
    double maxSize;
    int module;  // index into FillModules()
    int group;   // index into kFillGroups, -1 for none
    const wchar_t* connectionName;
    MEPConnectorType connector;
};

// One system type with the settings it uses. Series and cable modules are given by index;
// FillSettings builds a copy of each from the same samples, carrying the id under which the
// original was added.
struct SystemTypeSample {
    const wchar_t* name;
    const wchar_t* code;
    const wchar_t* description;
    MEPDisciplineId discipline;
    DuvoProjectSettingMEPObjectType type;
    const wchar_t* classification;  // looked up among the discipline's classifications
    std::vector<int> series;        // indices into kFillSeries
    std::vector<int> cableModules;  // indices into FillModules()
};

// Rows are referred to by position from FillModules(), and MakeModule also tests for position 0
// when it picks a roughness, so keep the order and append new rows.
const MaterialSample kFillMaterials[] = {
    {L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {L"镀锌钢", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {L"无缝钢", MEPObjectType_Pipe, MEPDiscipline_HVAC},
    {L"镀锌钢板", MEPObjectType_Duct, MEPDiscipline_HVAC},
    {L"钢制", MEPObjectType_CableTray, MEPDiscipline_Electrical},
    {L"JDG", MEPObjectType_Conduit, MEPDiscipline_Electrical},
};

// The list is a local static, built on the first call and kept for the rest of the run, so the
// returned reference stays valid. In each pipe and conduit row ID plus twice the thickness gives
// OD, for example 16.2 + 2 x 1.9 = 20.0; keep that when adding sizes.
const std::vector<ModuleSample>& FillModules() {
    // Pipe sizes are {ID, OD, DN, Thickness} in mm.
    static const std::vector<ModuleSample> modules{
        {L"PPR 给水管 S5",
         MEPObjectType_Pipe,
         MEPDiscipline_Plumbing,
         0,
         {{16.2f, 20.0f, 15.0f, 1.9f},
          {20.4f, 25.0f, 20.0f, 2.3f},
          {26.2f, 32.0f, 25.0f, 2.9f},
          {32.6f, 40.0f, 32.0f, 3.7f},
          {40.8f, 50.0f, 40.0f, 4.6f},
          {51.4f, 63.0f, 50.0f, 5.8f}},
         {},
         L"",
         {}},
        {L"镀锌钢管",
         MEPObjectType_Pipe,
         MEPDiscipline_Plumbing,
         1,
         {{15.8f, 21.3f, 15.0f, 2.75f},
          {21.3f, 26.8f, 20.0f, 2.75f},
          {27.0f, 33.5f, 25.0f, 3.25f},
          {35.8f, 42.3f, 32.0f, 3.25f},
          {41.0f, 48.0f, 40.0f, 3.5f},
          {53.0f, 60.0f, 50.0f, 3.5f}},
         {},
         L"",
         {}},
        {L"无缝钢管 空调水",
         MEPObjectType_Pipe,
         MEPDiscipline_HVAC,
         2,
         {{50.0f, 57.0f, 50.0f, 3.5f},
          {66.0f, 76.0f, 65.0f, 5.0f},
          {80.0f, 89.0f, 80.0f, 4.5f},
          {100.0f, 108.0f, 100.0f, 4.0f},
          {125.0f, 133.0f, 125.0f, 4.0f}},
         {},
         L"",
         {}},
        {L"镀锌钢板风管 矩形",
         MEPObjectType_Duct,
         MEPDiscipline_HVAC,
         3,
         {},
         {{120.0f, 0.5f},
          {160.0f, 0.5f},
          {200.0f, 0.5f},
          {250.0f, 0.5f},
          {320.0f, 0.6f},
          {400.0f, 0.6f},
          {500.0f, 0.75f},
          {630.0f, 0.75f},
          {800.0f, 1.0f},
          {1000.0f, 1.0f}},
         L"",
         {}},
        {L"钢制桥架 槽式",
         MEPObjectType_CableTray,
         MEPDiscipline_Electrical,
         -1,
         {},
         {{100.0f, 0.0f}, {150.0f, 0.0f}, {200.0f, 0.0f}, {300.0f, 0.0f}, {400.0f, 0.0f}, {600.0f, 0.0f}},
         L"",
         {}},
        {L"JDG 线管",
         MEPObjectType_Conduit,
         MEPDiscipline_Electrical,
         -1,
         {{14.4f, 16.0f, 16.0f, 0.8f},
          {18.4f, 20.0f, 20.0f, 0.8f},
          {23.2f, 25.0f, 25.0f, 0.9f},
          {30.0f, 32.0f, 32.0f, 1.0f}},
         {},
         L"",
         {}},
        {L"YJV 电力电缆",
         MEPObjectType_Cable,
         MEPDiscipline_Electrical,
         -1,
         {},
         {},
         L"YJV",
         {{L"4x16+1x10", 88, EnvironmentTemperature_30},
          {L"4x25+1x16", 114, EnvironmentTemperature_30},
          {L"4x35+1x16", 138, EnvironmentTemperature_30},
          {L"4x50+1x25", 168, EnvironmentTemperature_30}}},
        {L"BV 电线",
         MEPObjectType_Cable,
         MEPDiscipline_Electrical,
         -1,
         {},
         {},
         L"BV",
         {{L"2.5", 24, EnvironmentTemperature_30},
          {L"4", 32, EnvironmentTemperature_30},
          {L"6", 41, EnvironmentTemperature_30},
          {L"10", 57, EnvironmentTemperature_30}}},
    };
    return modules;
}

// Group 0 is shared by series 0 and 1 and group 1 is used by serie 3; the other series have -1 and
// belong to no group.
const GroupSample kFillGroups[] = {
    {L"给水管材", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {L"通风管材", MEPObjectType_Duct, MEPDiscipline_HVAC},
};

// The two numbers after the size range are the module index and then the group index. In the first
// row 0, 0 means the first module and the first group; in the third row 2, -1 means the third
// module and no group.
const SerieSample kFillSeries[] = {
    {L"PPR 热熔连接", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 15.0, 50.0, 0, 0, L"热熔承插", MEPConnector_Pipe1},
    {L"镀锌钢管 螺纹连接", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 15.0, 50.0, 1, 0, L"螺纹连接",
     MEPConnector_Pipe2},
    {L"无缝钢管 焊接", MEPObjectType_Pipe, MEPDiscipline_HVAC, 50.0, 125.0, 2, -1, L"焊接", MEPConnector_Pipe3},
    {L"镀锌钢板风管 法兰连接", MEPObjectType_Duct, MEPDiscipline_HVAC, 120.0, 1000.0, 3, 1, L"角钢法兰",
     MEPConnector_Duct},
    {L"钢制桥架 槽式", MEPObjectType_CableTray, MEPDiscipline_Electrical, 100.0, 600.0, 4, -1, L"桥架配件",
     MEPConnector_CableTray1},
    {L"JDG 紧定式", MEPObjectType_Conduit, MEPDiscipline_Electrical, 16.0, 32.0, 5, -1, L"紧定式",
     MEPConnector_Conduit},
};

// The last two lists of a row are serie indices and cable module indices. The lighting row has {4,
// 5} and {7}: the cable tray and conduit series, and the BV wire module. Pipe and duct systems
// leave the second list empty.
const std::vector<SystemTypeSample>& FillSystemTypes() {
    static const std::vector<SystemTypeSample> systemTypes{
        {L"生活给水系统", L"J", L"市政直供，低区", MEPDiscipline_Plumbing, MEPObjectType_Pipe, L"给水", {0, 1}, {}},
        {L"污水系统", L"W", L"重力排水", MEPDiscipline_Plumbing, MEPObjectType_Pipe, L"污水", {1}, {}},
        {L"消火栓系统", L"XH", L"室内消火栓", MEPDiscipline_Plumbing, MEPObjectType_Pipe, L"消火栓", {1}, {}},
        {L"空调冷冻水供水", L"LG", L"7/12℃", MEPDiscipline_HVAC, MEPObjectType_Pipe, L"冷冻水供水", {2}, {}},
        {L"送风系统", L"SF", L"", MEPDiscipline_HVAC, MEPObjectType_Duct, L"送风", {3}, {}},
        {L"排风系统", L"PF", L"", MEPDiscipline_HVAC, MEPObjectType_Duct, L"排风", {3}, {}},
        {L"照明配电",
         L"ZM",
         L"普通照明回路",
         MEPDiscipline_Electrical,
         MEPObjectType_ElectricalSystemType,
         L"照明",
         {4, 5},
         {7}},
        {L"动力配电", L"DL", L"", MEPDiscipline_Electrical, MEPObjectType_ElectricalSystemType, L"电力", {4}, {6, 7}},
    };
    return systemTypes;
}

// The ids the fill gave its settings; a held copy of a setting takes the same id.
struct FillIds {
    // Each vector is filled in sample order, so ids.materials[i] belongs to kFillMaterials[i], and
    // likewise for the other kinds. A vector no longer than an index means that the sample at that
    // index has not been recorded yet.
    std::vector<std::wstring> materials, modules, groups, series;
};

// Serves both for the original and for the copies held by modules. While the materials are being
// added, the index equals ids.materials.size(), so the new object keeps the id it came with; later
// calls find the index below the size and give the copy the recorded id.
tesk::OwnerPtr<IProjectSettingMaterial> MakeMaterial(IDuvoDataSetFactory& factory, const FillIds& ids, int index) {
    const MaterialSample& sample = kFillMaterials[index];
    tesk::OwnerPtr<IProjectSettingMaterial> material = factory.CreateMaterial();
    if (!material) return material;
    std::wstring text = sample.name;
    material->SetName(text);
    material->SetMEPType(sample.type);
    material->SetDisciplineId(sample.discipline);
    if (static_cast<std::size_t>(index) < ids.materials.size()) {
        text = ids.materials[static_cast<std::size_t>(index)];
        material->SetId(text);
    }
    return material;
}

// Builds the module with its sizes and, where the sample names one, its own material object. The
// result is empty when the factory makes no module. As with materials, the id is replaced only
// once the module at this index has been recorded.
tesk::OwnerPtr<IProjectSettingSizeModule> MakeModule(IDuvoDataSetFactory& factory, const FillIds& ids, int index) {
    const ModuleSample& sample = FillModules()[static_cast<std::size_t>(index)];
    tesk::OwnerPtr<IProjectSettingSizeModule> module = factory.CreateSizeModule();
    if (!module) return module;
    std::wstring text = sample.name;
    module->SetName(text);
    module->SetMEPType(sample.type);
    module->SetDisciplineId(sample.discipline);
    for (const auto& size : sample.pipeSizes) module->AddPipeSize(size);
    for (const auto& size : sample.ductSizes) module->AddDuctSize(size);
    // The choice goes by material index, not by name: pipe module 0 uses material 0 and gets
    // 0.007, while pipe modules 1 and 2 use materials 1 and 2 and get 0.15. Reordering
    // kFillMaterials would change it.
    if (sample.type == MEPObjectType_Pipe) module->SetRoughness(sample.material == 0 ? 0.007 : 0.15);
    if (sample.type == MEPObjectType_Duct) {
        module->SetDuctShape(SectionType_Rectangular);
        module->SetPressureGrade(PressureGrade_Low);
    }
    if (sample.type == MEPObjectType_CableTray) module->SetCableTrayShape(CableTrayShape_Trough);
    if (sample.type == MEPObjectType_Cable) {
        text = sample.cableTypeName;
        module->SetCableSpecTypeName(text);
        module->SetCableMaterial(CableMaterial_Copper);
        module->SetCableEnvironmentTemperature(EnvironmentTemperature_30);
        for (const auto& cableSize : sample.cableSizes) module->AddCableSpecification(cableSize);
    }
    // The materials are added before any module is built, so this copy carries the id of the
    // stored material and the module refers to that one instead of a new one. An index of -1 skips
    // the call and sets no material.
    if (sample.material >= 0) module->SetMaterial(MakeMaterial(factory, ids, sample.material));
    if (static_cast<std::size_t>(index) < ids.modules.size()) {
        text = ids.modules[static_cast<std::size_t>(index)];
        module->SetId(text);
    }
    return module;
}

// Makes either the group to add or a serie's copy of it, told apart by whether ids.groups already
// reaches this index.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> MakeGroup(IDuvoDataSetFactory& factory, const FillIds& ids,
                                                               int index) {
    const GroupSample& sample = kFillGroups[index];
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group = factory.CreateMEPMaterialSerieGroup();
    if (!group) return group;
    std::wstring text = sample.name;
    group->SetName(text);
    group->SetMEPType(sample.type);
    group->SetDisciplineId(sample.discipline);
    if (static_cast<std::size_t>(index) < ids.groups.size()) {
        text = ids.groups[static_cast<std::size_t>(index)];
        group->SetId(text);
    }
    return group;
}

// Assembles a serie from fresh copies of its module and group plus a new connection serie. Module
// and group take their recorded ids, so both kinds must have been added before the first call.
// FillIds has no place for connection series, so a connection keeps the id it was created with.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> MakeSerie(IDuvoDataSetFactory& factory, const FillIds& ids, int index) {
    const SerieSample& sample = kFillSeries[index];
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = factory.CreateMEPMaterialSerie();
    tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = factory.CreateConnectionSerie();
    // Both objects are needed, so if either is absent the caller gets an empty pointer, which
    // FillSettings checks before it adds a serie.
    if (!serie || !connection) return {};
    std::wstring text = sample.name;
    serie->SetName(text);
    serie->SetMEPType(sample.type);
    serie->SetDisciplineId(sample.discipline);
    serie->SetMinSize(sample.minSize);
    serie->SetMaxSize(sample.maxSize);
    tesk::OwnerPtr<IProjectSettingSizeModule> module = MakeModule(factory, ids, sample.module);
    serie->SetSizeModule(module);
    // Fittings come from a component database; the filled project has none yet.
    text = sample.connectionName;
    connection->SetName(text);
    connection->SetConnectionType(sample.connector);
    connection->SetObjectType(sample.type);
    serie->SetConnectionSerie(connection);
    // The index must be tested first, because -1 would read before the start of kFillGroups.
    if (sample.group >= 0) serie->SetSerieGroup(MakeGroup(factory, ids, sample.group));
    if (static_cast<std::size_t>(index) < ids.series.size()) {
        text = ids.series[static_cast<std::size_t>(index)];
        serie->SetId(text);
    }
    return serie;
}

// The classification of the discipline with that name, or the default one.
MEPSystemClassification ClassificationNamed(IDuvoDataset& dataset, MEPDisciplineId discipline, const wchar_t* name) {
    // The text must match exactly, and the first match wins. A name that the dataset does not list
    // for this discipline gives the default classification without an error.
    for (const auto& [classification, text] : dataset.GetAvailableSystemClassificationList(discipline)) {
        if (text == name) return classification;
    }
    return MEPSystemClassification_SystemTypeDefault;
}

}  // namespace

std::vector<DuvoProjectSettingTableId> SettingTableIds() {
    std::vector<DuvoProjectSettingTableId> ids;
    // Walks the raw values from 0 to TableId_Count - 1, so a table id added below that count is
    // collected without a change here.
    for (std::int32_t raw = 0; raw < TableId_Count; ++raw) {
        if (raw != TableId_CircuitTemplate) ids.push_back(static_cast<DuvoProjectSettingTableId>(raw));
    }
    return ids;
}

// The order of the kinds matters: materials, modules, groups, series, system types. Each kind
// holds copies of earlier ones and needs their recorded ids. When an object that is to be added
// cannot be made, the fill stops with kExitFailed and does not take back what it has already
// added.
int FillSettings(IDuvoDataSetFactory& factory, IDuvoDataset& dataset, const std::wstring& dataPath) {
    // Collecting binds every container to the (still missing) settings file.
    dataset.CollectData(false, SettingTableIds());
    FillIds ids;
    for (int i = 0; i < static_cast<int>(std::size(kFillMaterials)); ++i) {
        tesk::OwnerPtr<IProjectSettingMaterial> material = MakeMaterial(factory, ids, i);
        if (!material) return kExitFailed;
        // The id must be read before the move in the next statement, which leaves this pointer
        // empty. Pushing it here also keeps the vector's length equal to the next index, which is
        // what tells MakeMaterial that the next sample is new.
        ids.materials.push_back(material->GetId());
        dataset.GetMaterialData()->AddMaterial(std::move(material));
    }
    for (int i = 0; i < static_cast<int>(FillModules().size()); ++i) {
        tesk::OwnerPtr<IProjectSettingSizeModule> module = MakeModule(factory, ids, i);
        if (!module) return kExitFailed;
        // From here on a serie or system type that asks for module i gets a copy with this id.
        ids.modules.push_back(module->GetId());
        dataset.GetSizeModuleData()->AddSizeModule(std::move(module));
    }
    for (int i = 0; i < static_cast<int>(std::size(kFillGroups)); ++i) {
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group = MakeGroup(factory, ids, i);
        if (!group) return kExitFailed;
        ids.groups.push_back(group->GetId());
        dataset.GetMEPMaterialSerieData()->AddSerieGroup(std::move(group));
    }
    // By now modules and groups are complete, so the copies inside each serie carry the ids of
    // those already added.
    for (int i = 0; i < static_cast<int>(std::size(kFillSeries)); ++i) {
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = MakeSerie(factory, ids, i);
        if (!serie) return kExitFailed;
        ids.series.push_back(serie->GetId());
        dataset.GetMEPMaterialSerieData()->AddSerie(std::move(serie));
    }
    // System types come last because they refer to series and cable modules. Nothing in the fill
    // refers to a system type, so their ids are not recorded.
    for (const SystemTypeSample& sample : FillSystemTypes()) {
        tesk::OwnerPtr<IProjectSettingSystemType> systemType = factory.CreateSystemType();
        if (!systemType) return kExitFailed;
        std::wstring text = sample.name;
        systemType->SetName(text);
        text = sample.code;
        systemType->SetCode(text);
        text = sample.description;
        systemType->SetDescription(text);
        systemType->SetDisciplineId(sample.discipline);
        systemType->SetMEPType(sample.type);
        systemType->SetClassification(ClassificationNamed(dataset, sample.discipline, sample.classification));
        // All series are recorded by this point, so MakeSerie gives each copy the id of the serie
        // already added. Serie 1, for example, is used by three system types, and all three copies
        // bear the same id.
        for (int serieIndex : sample.series) {
            tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = MakeSerie(factory, ids, serieIndex);
            systemType->AddSystemMaterialSerie(serie);
        }
        for (int moduleIndex : sample.cableModules) systemType->AddCableSpecType(MakeModule(factory, ids, moduleIndex));
        dataset.GetSystemTypeData()->AddSystemType(std::move(systemType));
    }

    // The containers report nothing: read every table back to see what was stored.
    std::size_t stored = 0;
    // This loop also visits TableId_CircuitTemplate, which SettingTableIds leaves out. The
    // expected total has no term for it, so anything counted there would make the check fail.
    for (std::int32_t raw = 0; raw < TableId_Count; ++raw) {
        const TableReport report = ReportTable(dataset, static_cast<DuvoProjectSettingTableId>(raw));
        stored += report.count + report.groups;
    }
    // Connection series are listed per connector type as well as inside their series.
    const std::size_t expected = std::size(kFillMaterials) + FillModules().size() + std::size(kFillGroups) +
                                 2 * std::size(kFillSeries) + FillSystemTypes().size();
    // These counts come from the samples, not from the tables read back, and the line is printed
    // before the check, so the exit code is what tells whether the fill succeeded.
    std::printf("filled %s: %zu system types, %zu series, %zu serie groups, %zu size modules, %zu materials\n",
                Narrow(dataPath).c_str(), FillSystemTypes().size(), std::size(kFillSeries), std::size(kFillGroups),
                FillModules().size(), std::size(kFillMaterials));
    // With the present samples the expected total is 6 materials + 8 modules + 2 groups + 2 x 6
    // series + 8 system types = 36. Only the total is compared; a new kind of sample needs its own
    // term in the sum.
    if (stored != expected) {
        std::fprintf(stderr, "SampleHost: read back %zu settings, expected %zu\n", stored, expected);
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace duvo::host
