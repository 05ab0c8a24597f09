/*
 * Describes a small project in constant tables, builds settings from them through the factory,
 * writes them into a dataset and predicts which ids the cloud should then hold. The tables point
 * to each other by index: system types to series and cable modules, series to modules and groups,
 * modules to materials. The Make functions follow those indices and build every nested part anew,
 * so a system type arrives complete with its series, their modules and their materials.
 * SampleCloudIds reads the same tables as the two writers, so a new row changes both what is
 * written and what is expected.
 */
#include "ProjectSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "CombinedProductSamples.h"
#include "DuvoProjectSettingComponent.h"
#include "FillCommand.h"
#include "ICircuitTemplateData.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"

namespace duvo::test {
namespace {

// The samples hold bare pointers to text and own nothing. That suits literals, and MakeRenamed,
// which points a copy at strings that outlive its use.
struct MaterialSample {
    const wchar_t* id;
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
};

// The cloud keeps materials of pipes only: plumbing and HVAC.
const MaterialSample kMaterials[] = {
    {L"e2e-m-ppr", L"PPR", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {L"e2e-m-steel", L"无缝钢", MEPObjectType_Pipe, MEPDiscipline_HVAC},
};

// One shape for all kinds of module; MakeModule decides by `type` which of the fields take effect.
struct ModuleSample {
    const wchar_t* id;
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
    int material;  // index into kMaterials, -1 none
    // Conduits use this list too; it is not for pipes alone.
    std::vector<ProjectSettingPipeSize> pipeSizes;
    // Cable trays keep their sizes here as well, with 0 as the second value in the sample.
    std::vector<ProjectSettingDuctSize> ductSizes;
    // This and the specs below are read for MEPObjectType_Cable and ignored for other types.
    const wchar_t* cableTypeName;
    std::vector<ProjectSettingCableSpec> cableSpecs;
};

// The order is part of the contract: Series() and SystemTypes() refer to these rows by position,
// and WriteLoggedSettings picks row 2, the duct. Row 5 is the cable module of the lighting system
// type. Add new rows at the end, or adjust the indices.
const std::vector<ModuleSample>& Modules() {
    static const std::vector<ModuleSample> modules{
        {L"e2e-sm-ppr",
         L"PPR S5",
         MEPObjectType_Pipe,
         MEPDiscipline_Plumbing,
         0,
         {{16.2f, 20.0f, 15.0f, 1.9f}, {20.4f, 25.0f, 20.0f, 2.3f}},
         {},
         L"",
         {}},
        {L"e2e-sm-steel",
         L"无缝钢管 空调水",
         MEPObjectType_Pipe,
         MEPDiscipline_HVAC,
         1,
         {{50.0f, 57.0f, 50.0f, 3.5f}, {66.0f, 76.0f, 65.0f, 5.0f}},
         {},
         L"",
         {}},
        {L"e2e-sm-duct",
         L"镀锌钢板风管",
         MEPObjectType_Duct,
         MEPDiscipline_HVAC,
         -1,
         {},
         {{120.0f, 0.5f}, {630.0f, 0.75f}},
         L"",
         {}},
        {L"e2e-sm-tray",
         L"钢制桥架 槽式",
         MEPObjectType_CableTray,
         MEPDiscipline_Electrical,
         -1,
         {},
         {{100.0f, 0.0f}, {200.0f, 0.0f}},
         L"",
         {}},
        {L"e2e-sm-conduit",
         L"JDG 线管",
         MEPObjectType_Conduit,
         MEPDiscipline_Electrical,
         -1,
         // The cloud keeps no wall thickness of conduits.
         {{14.4f, 16.0f, 16.0f, 0.0f}, {18.4f, 20.0f, 20.0f, 0.0f}},
         {},
         L"",
         {}},
        {L"e2e-sm-yjv",
         // A cable module travels under its cable-spec type name.
         L"YJV",
         MEPObjectType_Cable,
         MEPDiscipline_Electrical,
         -1,
         {},
         {},
         L"YJV",
         {{L"4x16+1x10", 88, EnvironmentTemperature_30}, {L"4x25+1x16", 114, EnvironmentTemperature_35}}},
    };
    return modules;
}

// A group has nothing beyond its identity, so SetIdentity fills it completely.
struct GroupSample {
    const wchar_t* id;
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
};

// Series() refers to these by position, 0 to 2.
const GroupSample kGroups[] = {
    {L"e2e-g-water", L"给水管材", MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {L"e2e-g-chilled", L"空调水管材", MEPObjectType_Pipe, MEPDiscipline_HVAC},
    {L"e2e-g-duct", L"通风管材", MEPObjectType_Duct, MEPDiscipline_HVAC},
};

struct FittingSample {
    // Must be a key of SampleFittingComponents; MakeSerie looks it up with at(), which throws for
    // an unknown id.
    const wchar_t* componentId;
    FittingPartType part;
    RoutingPreferenceRuleGroupType group;
    double min;
    double max;
};

struct SerieSample {
    const wchar_t* id;
    const wchar_t* name;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
    int module;  // index into Modules()
    int group;   // index into kGroups, -1 none
    // MEPConnector_None leaves the connection type of the series unset instead of writing that
    // value.
    MEPConnectorType connector;
    // Pipe and duct series need at least one fitting, because the first one also supplies the size
    // range of the series.
    std::vector<FittingSample> fittings;
};

// SystemTypes() refers to rows 0 to 2. The tray and conduit series belong to no system type of the
// sample and reach the dataset through AddSerie alone; the circuit template names the conduit
// series by its id.
const std::vector<SerieSample>& Series() {
    static const std::vector<SerieSample> series{
        {L"e2e-ms-pipe",
         L"PPR 热熔连接",
         MEPObjectType_Pipe,
         MEPDiscipline_Plumbing,
         0,
         0,
         MEPConnector_Pipe1,
         {{L"fit-pipe-elbow", FittingPart_Elbow, RuleGroup_Elbow, 15.0, 50.0},
          {L"fit-pipe-tee", FittingPart_Tee, RuleGroup_Tee, 15.0, 32.0}}},
        {L"e2e-ms-chilled",
         L"无缝钢管 焊接",
         MEPObjectType_Pipe,
         MEPDiscipline_HVAC,
         1,
         1,
         MEPConnector_Pipe3,
         {{L"fit-hvac-elbow", FittingPart_Elbow, RuleGroup_Elbow, 50.0, 65.0}}},
        {L"e2e-ms-duct",
         L"镀锌钢板风管 法兰",
         MEPObjectType_Duct,
         MEPDiscipline_HVAC,
         2,
         2,
         MEPConnector_Duct,
         {{L"fit-duct-elbow", FittingPart_Elbow, RuleGroup_Elbow, 120.0, 630.0},
          {L"fit-duct-tee", FittingPart_Tee, RuleGroup_Tee, 120.0, 630.0}}},
        // The cloud's rows of trays and conduits carry no connector type.
        {L"e2e-ms-tray",
         L"钢制桥架",
         MEPObjectType_CableTray,
         MEPDiscipline_Electrical,
         3,
         -1,
         MEPConnector_None,
         {{L"fit-tray-elbow", FittingPart_Elbow, RuleGroup_Elbow, 100.0, 200.0}}},
        {L"e2e-ms-conduit",
         L"JDG 紧定式",
         MEPObjectType_Conduit,
         MEPDiscipline_Electrical,
         4,
         -1,
         MEPConnector_None,
         {{L"fit-conduit-elbow", FittingPart_Elbow, RuleGroup_Elbow, 16.0, 20.0}}},
    };
    return series;
}

struct SystemTypeSample {
    const wchar_t* id;
    const wchar_t* name;
    const wchar_t* code;
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
    // A series listed here is built again for the system type, with the same id as the one added
    // to the series table.
    std::vector<int> series;        // indices into Series()
    std::vector<int> cableModules;  // indices into Modules()
};

// WriteLoggedSettings renames row 0 after the first write, so that row has to stay a system type
// whose name may change.
const std::vector<SystemTypeSample>& SystemTypes() {
    static const std::vector<SystemTypeSample> systemTypes{
        {kPlumbingSystemTypeId, L"生活给水系统", L"J", MEPObjectType_Pipe, MEPDiscipline_Plumbing, {0}, {}},
        {kChilledWaterSystemTypeId, L"空调冷冻水供水", L"LG", MEPObjectType_Pipe, MEPDiscipline_HVAC, {1}, {}},
        {kDuctSystemTypeId, L"送风系统", L"SF", MEPObjectType_Duct, MEPDiscipline_HVAC, {2}, {}},
        // The cloud's rows of electrical system types carry their cable types, no series.
        {L"e2e-st-lighting", L"照明配电", L"ZM", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical, {}, {5}},
    };
    return systemTypes;
}

// Shared by MakeCircuitTemplate and SampleCloudIds, so that the written and the expected id cannot
// drift apart.
constexpr wchar_t kCircuitTemplateId[] = L"e2e-ct-lighting";
// One fixed time for all settings keeps the sample independent of the clock: two builds of the
// same row are alike.
constexpr std::int64_t kCreateTime = 1767225600000;

// Id, name, kind and creation time: what every setting of the sample has.
template <class Setting, class Sample>
void SetIdentity(Setting& setting, const Sample& sample) {
    std::wstring text = sample.id;
    setting.SetId(text);
    text = sample.name;
    setting.SetName(text);
    setting.SetMEPType(sample.type);
    setting.SetDisciplineId(sample.discipline);
    setting.SetCreateTime(kCreateTime);
}

tesk::OwnerPtr<IProjectSettingMaterial> MakeMaterial(IDuvoDataSetFactory& factory, const MaterialSample& sample) {
    auto material = factory.CreateMaterial();
    SetIdentity(*material, sample);
    return material;
}

// Builds a module with what its type calls for. The material is a new object with the id of the
// row in kMaterials, not a link to the one in the dataset's material table.
tesk::OwnerPtr<IProjectSettingSizeModule> MakeModule(IDuvoDataSetFactory& factory, const ModuleSample& sample) {
    auto module = factory.CreateSizeModule();
    SetIdentity(*module, sample);
    // Both loops run for every type, as an empty list adds nothing. This is how a conduit gets its
    // pipe sizes and a tray its duct sizes.
    for (const auto& size : sample.pipeSizes) module->AddPipeSize(size);
    for (const auto& size : sample.ductSizes) module->AddDuctSize(size);
    // Depends on the discipline: the plumbing pipe e2e-sm-ppr gets 0.007, the HVAC pipe
    // e2e-sm-steel 0.15. Other types are left without a roughness.
    if (sample.type == MEPObjectType_Pipe)
        module->SetRoughness(sample.discipline == MEPDiscipline_Plumbing ? 0.007 : 0.15);
    if (sample.type == MEPObjectType_Duct) {
        module->SetDuctShape(SectionType_Rectangular);
        module->SetPressureGrade(PressureGrade_Low);
    }
    if (sample.type == MEPObjectType_CableTray) module->SetCableTrayShape(CableTrayShape_Trough);
    if (sample.type == MEPObjectType_Cable) {
        std::wstring text = sample.cableTypeName;
        module->SetCableSpecTypeName(text);
        module->SetCableMaterial(CableMaterial_Copper);
        // The temperature of the module as a whole; the specs bring their own, and the second one
        // of the sample differs with EnvironmentTemperature_35.
        module->SetCableEnvironmentTemperature(EnvironmentTemperature_30);
        for (const auto& spec : sample.cableSpecs) module->AddCableSpecification(spec);
    }
    // An index of 0 is a real material, so the test is for -1 and not for zero.
    if (sample.material >= 0) module->SetMaterial(MakeMaterial(factory, kMaterials[sample.material]));
    return module;
}

tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> MakeGroup(IDuvoDataSetFactory& factory,
                                                               const GroupSample& sample) {
    auto group = factory.CreateMEPMaterialSerieGroup();
    SetIdentity(*group, sample);
    return group;
}

// Puts a series together from its module, its group if it has one, and a connection with the
// fittings.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> MakeSerie(IDuvoDataSetFactory& factory, const SerieSample& sample) {
    auto serie = factory.CreateMEPMaterialSerie();
    SetIdentity(*serie, sample);
    // Tray and conduit series hold no size range of their own.
    if (sample.type == MEPObjectType_Pipe || sample.type == MEPObjectType_Duct) {
        // The range is that of the first fitting, not the widest of all: e2e-ms-pipe gets 15 to 50
        // from its elbow, while its tee ends at 32. Reordering the fittings can therefore change
        // the series.
        serie->SetMinSize(sample.fittings.front().min);
        serie->SetMaxSize(sample.fittings.front().max);
        serie->SetJunctionType(PreferredJunction_Tap);
    }
    // A whole module is built here again, so the series carries the module's sizes and material
    // with it and not just an id.
    auto module = MakeModule(factory, Modules()[static_cast<std::size_t>(sample.module)]);
    serie->SetSizeModule(module);
    if (sample.group >= 0) serie->SetSerieGroup(MakeGroup(factory, kGroups[sample.group]));
    auto connection = factory.CreateConnectionSerie();
    connection->SetObjectType(sample.type);
    if (sample.connector != MEPConnector_None) connection->SetConnectionType(sample.connector);
    for (const FittingSample& fitting : sample.fittings) {
        // The component is made as a temporary from id and category code, and its clone is what
        // the connection gets. For fit-pipe-elbow the code looked up is 16301010.
        tesk::OwnerPtr<IDuvoProjectSettingComponent> component =
            DuvoProjectSettingComponent(fitting.componentId, SampleFittingComponents().at(fitting.componentId)).Clone();
        connection->AddFitting(fitting.part, fitting.group, component, fitting.min, fitting.max);
    }
    serie->SetConnectionSerie(connection);
    return serie;
}

// Builds the system type with everything below it. In the sample a row has either series or cable
// modules, so one of the two loops does nothing.
tesk::OwnerPtr<IProjectSettingSystemType> MakeSystemType(IDuvoDataSetFactory& factory, const SystemTypeSample& sample) {
    auto systemType = factory.CreateSystemType();
    SetIdentity(*systemType, sample);
    std::wstring text = sample.code;
    systemType->SetCode(text);
    text = L"";
    systemType->SetDescription(text);
    systemType->SetClassification(MEPSystemClassification_SystemTypeDefault);
    for (int index : sample.series) {
        auto serie = MakeSerie(factory, Series()[static_cast<std::size_t>(index)]);
        systemType->AddSystemMaterialSerie(serie);
    }
    for (int index : sample.cableModules)
        systemType->AddCableSpecType(MakeModule(factory, Modules()[static_cast<std::size_t>(index)]));
    return systemType;
}

// The circuit refers to other settings of the sample by plain text, not by index: the system type
// e2e-st-lighting, the cable module e2e-sm-yjv with its first spec, and the series e2e-ms-conduit.
// An id or name changed in the tables has to be changed here too. SetIdentity is not used, so no
// creation time is set.
tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> MakeCircuitTemplate(IDuvoDataSetFactory& factory) {
    auto circuit = factory.CreateCircuitTemplate();
    std::wstring text = kCircuitTemplateId;
    circuit->SetId(text);
    circuit->SetIsApply(1);
    text = L"e2e-st-lighting";
    circuit->SetSystemTypeId(text);
    text = L"照明配电";
    circuit->SetSystemTypeName(text);
    circuit->SetSystemClassification(MEPSystemClassification_CircuitDefault);
    circuit->SetSwitchComponentId(0, L"breaker-1");
    circuit->SetSwitchComponentTypeId(0, L"breaker-type-1");
    circuit->SetSwitchComponentTypeName(0, L"微型断路器");
    circuit->SetPhase(Phase_Single);
    text = L"e2e-sm-yjv";
    circuit->SetWireTypeId(text);
    text = L"YJV";
    circuit->SetWireTypeName(text);
    // Has to stay one of the cable specs of e2e-sm-yjv for the circuit to agree with the sample.
    text = L"4x16+1x10";
    circuit->SetWireSpec(text);
    circuit->SetWireCount(L"5");
    text = L"e2e-ms-conduit";
    circuit->SetConduitTypeId(text);
    text = L"JDG 紧定式";
    circuit->SetConduitTypeName(text);
    // Lies within the 16 to 20 that the elbow of the conduit series covers.
    std::int16_t dn = 20;
    circuit->SetConduitSizeDn(dn);
    text = L"CC";
    circuit->SetLayingMode(text);
    return circuit;
}

// The sample of that id made under another id and name.
template <class Samples, class Make>
auto MakeRenamed(const Samples& samples, const std::wstring& sampleId, const std::wstring& id, const std::wstring& name,
                 Make make) -> decltype(make(*std::begin(samples))) {
    // Works on a copy, so the shared tables keep their own ids and names. The copy borrows the
    // characters of the caller's strings, which live until `make` has returned.
    for (auto sample : samples) {
        // Compares the text and not the pointers, because one of the operands is a std::wstring.
        if (sample.id != sampleId) continue;
        sample.id = id.c_str();
        sample.name = name.c_str();
        return make(sample);
    }
    // An unknown id is recorded as a failure that does not stop the test, and the caller receives
    // an empty pointer.
    ADD_FAILURE() << "no setting of the sample has that id";
    return {};
}

}  // namespace

// Read from two places: the fixture writes these pairs into the component database, and MakeSerie
// takes the category codes from here. A fitting added to a series thus needs one entry here to be
// known to both.
const std::map<std::wstring, std::wstring>& SampleFittingComponents() {
    static const std::map<std::wstring, std::wstring> components{
        {L"fit-pipe-elbow", L"16301010"},    {L"fit-pipe-tee", L"16301020"}, {L"fit-hvac-elbow", L"16354010"},
        {L"fit-duct-elbow", L"16351010"},    {L"fit-duct-tee", L"16351020"}, {L"fit-tray-elbow", L"16401010"},
        {L"fit-conduit-elbow", L"16402010"},
    };
    return components;
}

// The ids expected in the cloud per table, in the form HeldIds returns. The edits of
// WriteLoggedSettings leave no trace here: the renamed system type and the resized module keep
// their ids, and e2e-m-passing is deleted again. Pass true once WriteImmediateSettings has run as
// well.
std::map<std::string, std::vector<std::string>> SampleCloudIds(bool withImmediateSettings) {
    // Copies character by character, which is right for plain ASCII ids such as those of the
    // sample and would garble other text.
    const auto narrow = [](const wchar_t* id) { return std::string(id, id + std::wcslen(id)); };
    // The discipline decides first, and the object type matters for what remains: the HVAC rows
    // split into HVACPipeSystemType for pipes and DuctSystemType for the duct.
    const auto systemTypeTable = [](const SystemTypeSample& s) {
        if (s.discipline == MEPDiscipline_Plumbing) return "PipeSystemType";
        if (s.discipline == MEPDiscipline_Electrical) return "ElectricalSystemType";
        return s.type == MEPObjectType_Pipe ? "HVACPipeSystemType" : "DuctSystemType";
    };
    // The other way round from system types: the object type decides first, and the discipline
    // separates pipes alone. What falls through to the default in the sample is the conduit
    // series.
    const auto serieTable = [](const SerieSample& s) {
        switch (s.type) {
            case MEPObjectType_Pipe:
                return s.discipline == MEPDiscipline_Plumbing ? "PipeType" : "HVACPipeType";
            case MEPObjectType_Duct:
                return "DuctType";
            case MEPObjectType_CableTray:
                return "CableTrayFittingsType";
            default:
                return "ConduitFittingsType";
        }
    };
    std::map<std::string, std::vector<std::string>> ids;
    for (const auto& s : SystemTypes()) ids[systemTypeTable(s)].push_back(narrow(s.id));
    for (const auto& s : Series()) ids[serieTable(s)].push_back(narrow(s.id));
    // Materials, modules and groups share one table, so its list has 2 + 6 + 3 = 11 ids.
    for (const auto& m : kMaterials) ids["ConfigTree"].push_back(narrow(m.id));
    for (const auto& m : Modules()) ids["ConfigTree"].push_back(narrow(m.id));
    for (const auto& g : kGroups) ids["ConfigTree"].push_back(narrow(g.id));
    if (withImmediateSettings) {
        ids["CircuitTemplate"].push_back(narrow(kCircuitTemplateId));
        // Combined products have a table for each code, named by the prefix and the code.
        for (const auto& [code, products] : SampleCombinedProducts()) {
            for (const auto& product : products)
                ids["Combination_" + std::string(code.begin(), code.end())].push_back(
                    std::string(product.ID.begin(), product.ID.end()));
        }
    }
    // Needed because ConfigTree is filled from three lists in turn; HeldIds sorts its lists in the
    // same way.
    for (auto& [table, list] : ids) std::sort(list.begin(), list.end());
    return ids;
}

// Returned by value, so a caller may hand the lists on or change them without touching another
// caller's.
std::map<std::wstring, std::vector<DuvoCombinedProduct>> SampleCombinedProducts() {
    return {{kSpacingCode, {SpacingProductSample(L"e2e-cp-sprinkler")}},
            {kAirTerminalCode, {AirTerminalProductSample(L"e2e-cp-fcu")}}};
}

// Fills the tables from the parts up to the wholes, then edits some of the settings just written.
// UploadSample checks afterwards that the change log is not empty and uploads it.
void WriteLoggedSettings(IDuvoDataSetFactory& factory, IDuvoDataset& dataset) {
    dataset.CollectData(false, host::SettingTableIds());
    for (const auto& sample : kMaterials) dataset.GetMaterialData()->AddMaterial(MakeMaterial(factory, sample));
    for (const auto& sample : Modules()) dataset.GetSizeModuleData()->AddSizeModule(MakeModule(factory, sample));
    for (const auto& sample : kGroups) dataset.GetMEPMaterialSerieData()->AddSerieGroup(MakeGroup(factory, sample));
    for (const auto& sample : Series()) dataset.GetMEPMaterialSerieData()->AddSerie(MakeSerie(factory, sample));
    for (const auto& sample : SystemTypes())
        dataset.GetSystemTypeData()->AddSystemType(MakeSystemType(factory, sample));

    // Edits before the first upload: the log holds them as creations all the same.
    auto renamed = MakeSystemType(factory, SystemTypes()[0]);
    std::wstring text = L"生活给水系统 低区";
    renamed->SetName(text);
    dataset.GetSystemTypeData()->AddSystemType(std::move(renamed));
    auto resized = MakeModule(factory, Modules()[2]);
    // A third size after 120 and 630. Only this object gets it: the row in Modules() keeps two
    // sizes, so a module built later from that row has two as well.
    resized->AddDuctSize({800.0f, 1.0f});
    dataset.GetSizeModuleData()->AddSizeModule(std::move(resized));
    auto passing = MakeMaterial(factory, {L"e2e-m-passing", L"临时", MEPObjectType_Pipe, MEPDiscipline_Plumbing});
    // Taken before the move, after which `passing` no longer gives access to the material. The
    // deletion below names the material by this pointer, so the object must still be alive after
    // it has been handed over.
    const IProjectSettingMaterial* held = passing.get();
    dataset.GetMaterialData()->AddMaterial(std::move(passing));
    // Created and deleted before any upload, so this material must not show up among the cloud's
    // ids.
    dataset.GetMaterialData()->DeleteMaterialList({held});
}

// Writes the circuit template and the combined products, which SampleCloudIds lists only on
// request. UploadSample calls this after its upload step, so these settings are not part of the
// log checked there.
void WriteImmediateSettings(IDuvoDataSetFactory& factory, IDuvoDataset& dataset) {
    dataset.CollectData(false, {TableId_CircuitTemplate});
    dataset.GetCircuitTemplateData()->AddCircuitTemplate(MakeCircuitTemplate(factory));
    // A refused code is reported by name and the loop goes on with the next one.
    for (auto& [code, products] : SampleCombinedProducts())
        EXPECT_TRUE(dataset.AddCombinedComponents(code, products)) << std::string(code.begin(), code.end());
}

// The new id and name apply to the system type itself; the series and cable modules inside keep
// the ids of the sample.
tesk::OwnerPtr<IProjectSettingSystemType> MakeSampleSystemType(IDuvoDataSetFactory& factory,
                                                               const std::wstring& sampleId, const std::wstring& id,
                                                               const std::wstring& name) {
    return MakeRenamed(SystemTypes(), sampleId, id, name,
                       [&factory](const SystemTypeSample& sample) { return MakeSystemType(factory, sample); });
}

// The rename covers id and name, not the cable type: e2e-sm-yjv under another name still has YJV
// as its cable-spec type name. A material inside keeps its own id as well.
tesk::OwnerPtr<IProjectSettingSizeModule> MakeSampleSizeModule(IDuvoDataSetFactory& factory,
                                                               const std::wstring& sampleId, const std::wstring& id,
                                                               const std::wstring& name) {
    return MakeRenamed(Modules(), sampleId, id, name,
                       [&factory](const ModuleSample& sample) { return MakeModule(factory, sample); });
}

// Takes its row from kGroups, so `sampleId` has to be one of the three group ids; apart from id
// and name, the type and discipline of that row are kept.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> MakeSampleSerieGroup(IDuvoDataSetFactory& factory,
                                                                          const std::wstring& sampleId,
                                                                          const std::wstring& id,
                                                                          const std::wstring& name) {
    return MakeRenamed(kGroups, sampleId, id, name,
                       [&factory](const GroupSample& sample) { return MakeGroup(factory, sample); });
}

}  // namespace duvo::test
