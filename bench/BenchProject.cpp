/*
 * Builds repeatable benchmark projects in memory, writes them through the record store and sums up
 * what a reader got back. MakeProject repeats AddBlock, which makes the shared parts of a block
 * first, then the series that copy them, then the system types that copy the series. Ids, names
 * and times derive from running numbers, so the same n gives the same values on each run.
 * StoreWrite takes a finished project and aborts the process on a failed step. The remaining
 * functions look after the working directory and its files.
 */
#include "BenchProject.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "DataSetFilePath.h"
#include "DuvoProjectSettingComponent.h"
#include "MepTabulaUtil.h"
#include "Tabula.h"
#include "tesk/StringUtil.h"

namespace fs = std::filesystem;

namespace duvo::bench {
namespace {

// Builds an id from the kind and the number alone, so it can be repeated. The low 20 bits of i
// fill five hex digits and i times 7919 fills the last twelve: L"psi-p" with 1 gives
// psi-p00001-4e1f-9a3b-000000001eef. The arithmetic is unsigned, so a large i wraps instead of
// overflowing.
std::wstring IdOf(const wchar_t* kind, int i) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%ls%05x-4e1f-9a3b-%012x", kind, static_cast<unsigned>(i) & 0xFFFFFu,
                  static_cast<unsigned>(i) * 7919u);
    return text;
}

// The setters take a non-const reference, which a temporary cannot bind to. Taking the text by
// value gives them a named string to work on.
template <class T>
void SetText(T& object, void (T::*setter)(std::wstring&), std::wstring text) {
    (object.*setter)(text);
}

tesk::OwnerPtr<IProjectSettingSizeModule> PipeModule(int block) {
    tesk::OwnerPtr<IProjectSettingSizeModule> module = Factory().CreateSizeModule();
    SetText(*module, &IProjectSettingSizeModule::SetId, IdOf(L"psi-p", block));
    SetText(*module, &IProjectSettingSizeModule::SetName, L"PPR 冷水管 S5 " + std::to_wstring(block));
    module->SetMEPType(MEPObjectType_Pipe);
    module->SetDisciplineId(MEPDiscipline_Plumbing);
    module->SetCreateTime(1700000000000 + block);
    module->SetRoughness(0.007);
    for (int k = 0; k < kPipeSizesPerModule; ++k) {
        const float dn = 15.0f + 5.0f * static_cast<float>(k);
        // The third value runs from 15 to 110 in steps of 5. The first entry is {13, 20, 15, 2.3}
        // and the last, at k = 19, is about {108, 115, 110, 4.2}.
        module->AddPipeSize({dn - 2.0f, dn + 5.0f, dn, 2.3f + 0.1f * static_cast<float>(k)});
    }
    tesk::OwnerPtr<IProjectSettingMaterial> material = Factory().CreateMaterial();
    SetText(*material, &IProjectSettingMaterial::SetId, IdOf(L"mts-p", block));
    SetText(*material, &IProjectSettingMaterial::SetName, L"无规共聚聚丙烯 " + std::to_wstring(block));
    material->SetMEPType(MEPObjectType_Pipe);
    material->SetDisciplineId(MEPDiscipline_Plumbing);
    module->SetMaterial(std::move(material));
    return module;
}

tesk::OwnerPtr<IProjectSettingSizeModule> CableModule(int block) {
    tesk::OwnerPtr<IProjectSettingSizeModule> module = Factory().CreateSizeModule();
    SetText(*module, &IProjectSettingSizeModule::SetId, IdOf(L"psi-c", block));
    SetText(*module, &IProjectSettingSizeModule::SetName, L"YJV 0.6/1kV " + std::to_wstring(block));
    module->SetMEPType(MEPObjectType_Cable);
    module->SetDisciplineId(MEPDiscipline_Electrical);
    module->SetCreateTime(1700000000000 + block);
    SetText(*module, &IProjectSettingSizeModule::SetCableSpecTypeName, L"YJV-" + std::to_wstring(block));
    for (int k = 0; k < kCableSpecsPerModule; ++k) {
        // k = 0 gives "3x4+2x2" with 30 and 25; k = 11 gives "3x48+2x24" with 162 and 35. The last
        // number cycles through 25, 30 and 35.
        module->AddCableSpecification({L"3x" + std::to_wstring(4 * (k + 1)) + L"+2x" + std::to_wstring(2 * (k + 1)),
                                       30 + 12 * k, 25 + (k % 3) * 5});
    }
    return module;
}

// The serie number counts across the whole project, not within a block, because the ids of the
// connection and its fittings are derived from it.
tesk::OwnerPtr<IProjectSettingConnectionSerie> ConnectionSerie(int serie) {
    tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = Factory().CreateConnectionSerie();
    SetText(*connection, &IProjectSettingConnectionSerie::SetId, IdOf(L"cos-s", serie));
    SetText(*connection, &IProjectSettingConnectionSerie::SetName, L"PPR 热熔管件 " + std::to_wstring(serie));
    connection->SetConnectionType(static_cast<MEPConnectorType>(1));
    connection->SetObjectType(MEPObjectType_Pipe);
    for (int k = 0; k < kFittingsPerSerie; ++k) {
        // Each serie owns a run of kFittingsPerSerie component numbers, so ids do not repeat
        // between series: serie 2 uses 12 to 17.
        tesk::OwnerPtr<IDuvoProjectSettingComponent> component(
            new DuvoProjectSettingComponent(IdOf(L"cmp-", serie * kFittingsPerSerie + k), L"BENCH-PIPE-FITTING"));
        // With six fittings the part types run from 1 to 6, one of each. More fittings would start
        // again at 1.
        connection->AddFitting(static_cast<FittingPartType>(1 + k % 6), static_cast<RoutingPreferenceRuleGroupType>(0),
                               component, 15.0, 110.0);
    }
    return connection;
}

// Appends one block of ten settings: two size modules, five series and three system types.
// kSettingsPerBlock must follow if this mix changes, since MakeProject divides by it.
void AddBlock(Project& project, int block) {
    tesk::OwnerPtr<IProjectSettingSizeModule> pipe = PipeModule(block);
    tesk::OwnerPtr<IProjectSettingSizeModule> cable = CableModule(block);

    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> group = Factory().CreateMEPMaterialSerieGroup();
    SetText(*group, &IProjectSettingMEPMaterialSerieGroup::SetId, IdOf(L"msg-b", block));
    SetText(*group, &IProjectSettingMEPMaterialSerieGroup::SetName, L"给水管材 " + std::to_wstring(block));
    group->SetMEPType(MEPObjectType_Pipe);
    group->SetDisciplineId(MEPDiscipline_Plumbing);

    // Remembers where this block's series begin, so that its system types pick from their own
    // block only. An index stays valid while the vector grows.
    const std::size_t firstSerie = project.series.size();
    for (int k = 0; k < kSeriesPerBlock; ++k) {
        const int s = block * kSeriesPerBlock + k;
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = Factory().CreateMEPMaterialSerie();
        SetText(*serie, &IProjectSettingMEPMaterialSerie::SetId, IdOf(L"sms-s", s));
        SetText(*serie, &IProjectSettingMEPMaterialSerie::SetName, L"PPR 热熔 S" + std::to_wstring(s));
        serie->SetMEPType(MEPObjectType_Pipe);
        serie->SetDisciplineId(MEPDiscipline_Plumbing);
        serie->SetMinSize(15.0 + k);
        serie->SetMaxSize(110.0 + k);
        serie->SetCreateTime(1700000000000 + s);
        serie->SetJunctionType(static_cast<PreferredJunctionType>(k % 2));
        // Each serie gets its own copy under the same id, so all five refer to the one pipe module
        // that is stored in sizeModules below. A plain Clone() would give each of them a different
        // module id.
        tesk::OwnerPtr<IProjectSettingSizeModule> module = SameIdCopy(*pipe);
        serie->SetSizeModule(module);
        tesk::OwnerPtr<IProjectSettingConnectionSerie> connection = ConnectionSerie(s);
        serie->SetConnectionSerie(connection);
        serie->SetSerieGroup(SameIdCopy(*group));
        project.series.push_back(std::move(serie));
    }
    // The bound is inclusive on purpose: passes 0 and 1 make the pipe systems, and the extra pass
    // makes the electrical one. This is why t steps by kPipeSystemTypesPerBlock + 1; block 4 gets
    // the numbers 12 to 14.
    for (int k = 0; k <= kPipeSystemTypesPerBlock; ++k) {
        const int t = block * (kPipeSystemTypesPerBlock + 1) + k;
        const bool electrical = k == kPipeSystemTypesPerBlock;
        tesk::OwnerPtr<IProjectSettingSystemType> systemType = Factory().CreateSystemType();
        SetText(*systemType, &IProjectSettingSystemType::SetId, IdOf(L"sys-t", t));
        SetText(*systemType, &IProjectSettingSystemType::SetName,
                (electrical ? L"照明配电 " : L"生活给水 ") + std::to_wstring(t));
        SetText(*systemType, &IProjectSettingSystemType::SetCode, (electrical ? L"WL" : L"J") + std::to_wstring(t));
        SetText(*systemType, &IProjectSettingSystemType::SetDescription, L"低区市政直供，高区变频加压");
        systemType->SetCreateTime(1700000000000 + t);
        systemType->SetClassification(static_cast<MEPSystemClassification>(electrical ? 0 : 21));
        if (electrical) {
            systemType->SetDisciplineId(MEPDiscipline_Electrical);
            systemType->SetMEPType(MEPObjectType_ElectricalSystemType);
            systemType->AddCableSpecType(SameIdCopy(*cable));
        } else {
            systemType->SetDisciplineId(MEPDiscipline_Plumbing);
            systemType->SetMEPType(MEPObjectType_Pipe);
            for (int j = 0; j < kSeriesPerSystemType; ++j) {
                // The first pipe system takes series 0, 1 and 2 of the block and the second takes
                // 2, 3 and 4, so both share serie 2. The remainder keeps the index inside the
                // block if the constants grow.
                tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie =
                    SameIdCopy(*project.series[firstSerie + (k * 2 + j) % kSeriesPerBlock]);
                systemType->AddSystemMaterialSerie(serie);
            }
        }
        project.systemTypes.push_back(std::move(systemType));
    }
    // The modules are given away last because the loops above still copy from them.
    project.sizeModules.push_back(std::move(pipe));
    project.sizeModules.push_back(std::move(cable));
}

}  // namespace

// Stores size modules first, then the series that use them, then the system types that use the
// series. A failed open, write or close aborts, so a normal return means that each step reported
// success.
void StoreWrite(const Project& project, const fs::path& dataFile, const fs::path& logFile) {
    const std::wstring data = Wide(dataFile);
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    // Outer sessions on both files: the writers' own sessions join them, so the
    // list is stored in one transaction per file.
    CTabula outer;
    CTabula outerLog;
    if (!MepTabulaUtil::OpenTabulaSession(data, ddt, &outer, true, true) ||
        !MepTabulaUtil::OpenTabulaSession(Wide(logFile), ddt, &outerLog, true, true)) {
        std::abort();
    }
    for (const auto& module : project.sizeModules) {
        if (!MepTabulaUtil::WriteSizeModule(data, ddt, module.get())) std::abort();
    }
    for (const auto& serie : project.series) {
        if (!MepTabulaUtil::WriteMEPMaterialSerie(data, ddt, serie.get())) std::abort();
    }
    for (const auto& systemType : project.systemTypes) {
        if (!MepTabulaUtil::WriteSystemType(data, ddt, systemType.get())) std::abort();
    }
    // The sessions are closed in the reverse order of opening, and their results are checked
    // because the writes are not complete until the closes succeed.
    if (!outerLog.closeDatabase() || !outer.closeDatabase()) std::abort();
}

// Aborts when no factory is published, so callers can use the reference without a check.
IDuvoDataSetFactory& Factory() {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    if (!factory) std::abort();
    return *factory;
}

Project MakeProject(int n) {
    Project project;
    // Rounds down to whole blocks, with at least one: 25 gives two blocks and 20 settings, while 3
    // or 0 gives one block and 10.
    const int blocks = std::max(1, n / kSettingsPerBlock);
    for (int b = 0; b < blocks; ++b) AddBlock(project, b);
    return project;
}

// The map holds pointers, so a returned reference stays valid when projects for other sizes are
// added later. The key is n itself: 20 and 25 are built separately though they have equal content.
const Project& ProjectOf(int n) {
    static std::map<int, std::unique_ptr<Project>> projects;
    std::unique_ptr<Project>& project = projects[n];
    if (!project) project = std::make_unique<Project>(MakeProject(n));
    return *project;
}

// Counts per visit, so a serie used by two system types counts twice. One block's two pipe
// systems, as AddBlock sets them up, give 6 series, 120 pipe sizes and 24 parts, four for each
// serie. The pointers in the list must not be null; missing parts of a serie are skipped.
CollectedShape ShapeOf(const std::vector<const IProjectSettingSystemType*>& systemTypes) {
    CollectedShape shape;
    for (const IProjectSettingSystemType* systemType : systemTypes) {
        ++shape.systemTypes;
        shape.textUnits += systemType->GetName().size() + systemType->GetCode().size() +
                           systemType->GetDescription().size() + systemType->GetId().size();
        for (const IProjectSettingMEPMaterialSerie* serie : systemType->GetSystemMaterialSerieList()) {
            ++shape.series;
            shape.textUnits += serie->GetName().size() + serie->GetId().size();
            if (const IProjectSettingSizeModule* module = serie->GetSizeModule()) {
                ++shape.parts;
                shape.pipeSizes += module->GetPipeSizeList().size();
                shape.textUnits += module->GetName().size();
                if (module->GetMaterial()) ++shape.parts;
            }
            if (const IProjectSettingConnectionSerie* connection = serie->GetConnectionSerie()) {
                ++shape.parts;
                shape.textUnits += connection->GetName().size();
            }
            if (const IProjectSettingMEPMaterialSerieGroup* group = serie->GetSerieGroup()) {
                ++shape.parts;
                shape.textUnits += group->GetName().size();
            }
        }
    }
    return shape;
}

// The directory is made on the first call only, and the process id in its name keeps benchmarks
// running at the same time apart.
fs::path WorkDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("record-bench-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Call this last: WorkDir would go on returning the same path without making the directory again.
// Errors land in ec and are ignored.
void RemoveWorkDir() {
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
}

std::wstring Wide(const fs::path& path) {
    return tesk::StringUtil::FromUtf8(path.string());
}

void RemoveDbFile(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    // SQLite could take a leftover journal as belonging to a new database of the same name, so it
    // goes too. A file that does not exist is no error here.
    fs::remove(file.string() + "-journal", ec);
}

}  // namespace duvo::bench
