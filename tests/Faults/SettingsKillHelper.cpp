// Runs one operation on a settings file, so that a test can kill it at a chosen
// point (TABKIT_KILL_AT_COMMIT, see the record database) and look at what is left.
//
//   SettingsKillHelper edits SETTINGS SEED FROM TO [PREFIX [NAMEPREFIX]]
//     local edits FROM..TO-1 of the edit script of SEED: writes and deletions of
//     every kind, each printed as "done I" once it returned. PREFIX goes before
//     every id, so that two runs on one file touch different settings, and
//     NAMEPREFIX before every name, so that their settings' names differ too.
//   SettingsKillHelper parts SETTINGS [PREFIX...]
//     writes the parts the edit script's series and system types refer to,
//     without a prefix and with each one given.
//   SettingsKillHelper upload SETTINGS SERVER PROJECT
//     the upload of the change-status log to the service at SERVER, as a
//     signed-in user of project PROJECT.
//   SettingsKillHelper download SETTINGS SERVER PROJECT
//     the download of the project's changes into the settings file.
//   SettingsKillHelper merge SETTINGS SERVER PROJECT
//     as the host runs it: the versions compared, then the merge of the cloud's
//     changes with the local ones and their upload.
//
// Exit status: 0 done, 1 an operation answered false, 2 a bad command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "CollaborationProjectSettingForPS.h"
#include "DataSetBalancingMethod.h"
#include "DataSetFilePath.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/IProgressReporter.h"
#include "tesk/StringUtil.h"

namespace {

using namespace duvo;

constexpr int kIdsPerKind = 3;

struct Place {
    DuvoProjectSettingMEPObjectType type;
    MEPDisciplineId discipline;
};
// Each id keeps its place, so that its change-status note keeps its type and discipline.
const Place kPlaces[kIdsPerKind] = {
    {MEPObjectType_Pipe, MEPDiscipline_Plumbing},
    {MEPObjectType_Pipe, MEPDiscipline_HVAC},
    {MEPObjectType_Duct, MEPDiscipline_HVAC},
};

std::wstring g_idPrefix;
std::wstring g_namePrefix;

std::wstring IdOf(const wchar_t* kind, int index) {
    return g_idPrefix + kind + L"-" + std::to_wstring(index);
}

class EditScript {
public:
    EditScript(std::wstring dataPath, std::uint64_t seed)
        : m_dataPath(std::move(dataPath)), m_ddt(DataSetFilePath::DUVODDTFilePath), m_seed(seed) {}

    // Edit i of the script: the same edit for the same seed and index, wherever a run starts.
    bool Run(int i) {
        std::mt19937_64 rng(m_seed * 1000003u + static_cast<std::uint64_t>(i));
        const int kind = static_cast<int>(rng() % 12);
        const int which = static_cast<int>(rng() % kIdsPerKind);
        const std::wstring name = g_namePrefix + L"edit " + std::to_wstring(i) + L" 名称";
        IDuvoDataSetFactory& factory = *IDuvoDataSetFactory::Get();
        switch (kind) {
            case 0:
                return MepTabulaUtil::WriteMaterial(m_dataPath, m_ddt, Material(factory, which, name, i).get());
            case 1: {
                auto material = Material(factory, which, name, i);
                return MepTabulaUtil::DeleteMaterialList(m_dataPath, m_ddt, {material.get()});
            }
            case 2:
                return MepTabulaUtil::WriteSizeModule(m_dataPath, m_ddt, Module(factory, which, name, i).get());
            case 3: {
                auto module = Module(factory, which, name, i);
                return MepTabulaUtil::DeleteSizeModuleList(m_dataPath, m_ddt, {module.get()});
            }
            case 4:
                return MepTabulaUtil::WriteMEPMaterialSerieGroup(m_dataPath, m_ddt,
                                                                 Group(factory, which, name, i).get());
            case 5: {
                auto group = Group(factory, which, name, i);
                return MepTabulaUtil::DeleteMEPMaterialSerieGroupList(m_dataPath, m_ddt, {group.get()});
            }
            case 6:
                return MepTabulaUtil::WriteMEPMaterialSerie(m_dataPath, m_ddt,
                                                            Serie(factory, L"serie", which, name, i).get());
            case 7: {
                auto serie = Serie(factory, L"serie", which, name, i);
                return MepTabulaUtil::DeleteMEPMaterialSerieList(m_dataPath, m_ddt, {serie.get()});
            }
            case 8:
                return MepTabulaUtil::WriteSystemType(m_dataPath, m_ddt, SystemType(factory, which, name, i).get());
            case 9: {
                auto systemType = SystemType(factory, which, name, i);
                return MepTabulaUtil::DeleteSystemTypeList(m_dataPath, m_ddt, {systemType.get()});
            }
            case 10:
                return MepTabulaUtil::addBalancingMethod(m_dataPath, m_ddt, Balancing(which, name));
            default:
                return MepTabulaUtil::deleteBalancingMethodList(m_dataPath, m_ddt, {Balancing(which, name)});
        }
    }

    // The parts the script's series and system types refer to, written once into
    // the file the runs start from.
    bool WriteParts() {
        IDuvoDataSetFactory& factory = *IDuvoDataSetFactory::Get();
        bool written = true;
        for (int which = 0; which < kIdsPerKind; ++which) {
            auto systemType = SystemType(factory, which, L"parts", 0);
            const IProjectSettingMEPMaterialSerie* serie = systemType->GetSystemMaterialSerieList().front();
            auto serieModule = Module(factory, which, L"module of parts", 0, L"seriemodule");
            written = MepTabulaUtil::WriteSizeModule(m_dataPath, m_ddt, serieModule.get()) &&
                      MepTabulaUtil::WriteSizeModule(m_dataPath, m_ddt, serie->GetSizeModule()) &&
                      MepTabulaUtil::WriteMEPMaterialSerie(m_dataPath, m_ddt, serie) && written;
        }
        return written;
    }

private:
    template <typename Setting>
    static void Frame(Setting& setting, const wchar_t* kind, int which, std::wstring name, int i) {
        std::wstring id = IdOf(kind, which);
        setting.SetId(id);
        setting.SetName(name);
        setting.SetMEPType(kPlaces[which].type);
        setting.SetDisciplineId(kPlaces[which].discipline);
        setting.SetCreateTime(1000 + i);
    }
    static tesk::OwnerPtr<IProjectSettingMaterial> Material(IDuvoDataSetFactory& f, int which, const std::wstring& name,
                                                            int i) {
        auto material = f.CreateMaterial();
        Frame(*material, L"material", which, name, i);
        // The cloud keeps materials with the pipes: a duct one would come back as a
        // pipe material, whose name a merge no longer weighs against the duct one's.
        material->SetMEPType(MEPObjectType_Pipe);
        return material;
    }
    static tesk::OwnerPtr<IProjectSettingSizeModule> Module(IDuvoDataSetFactory& f, int which, const std::wstring& name,
                                                            int i, const wchar_t* kind = L"module") {
        auto module = f.CreateSizeModule();
        Frame(*module, kind, which, name, i);
        if (kPlaces[which].type == MEPObjectType_Duct) {
            module->AddDuctSize({100.0f + static_cast<float>(i), 0.5f});
        } else {
            module->AddPipeSize({20.0f, 25.0f + static_cast<float>(i), 20.0f, 2.5f});
            // The cloud knows a pipe module from a material by the module's material
            // (its parent there); one of its own, since the writer stores it unnoted.
            auto material = f.CreateMaterial();
            Frame(*material, (std::wstring(kind) + L"material").c_str(), which, L"material of " + name, i);
            module->SetMaterial(std::move(material));
        }
        return module;
    }
    static tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> Group(IDuvoDataSetFactory& f, int which,
                                                                      const std::wstring& name, int i) {
        auto group = f.CreateMEPMaterialSerieGroup();
        Frame(*group, L"group", which, name, i);
        return group;
    }
    // Series and system types refer to parts of their own, which the script
    // never removes: a reference to a removed part is left out of the cloud's row.
    static tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> Serie(IDuvoDataSetFactory& f, const wchar_t* kind, int which,
                                                                 const std::wstring& name, int i) {
        auto serie = f.CreateMEPMaterialSerie();
        Frame(*serie, kind, which, name, i);
        serie->SetMinSize(15);
        serie->SetMaxSize(100 + i);
        auto module = Module(f, which, L"module of " + name, i, L"seriemodule");
        serie->SetSizeModule(module);
        // A group of its own: the serie writer stores its group's record without a
        // note, so a group the script also deletes would come back unnoted.
        auto group = f.CreateMEPMaterialSerieGroup();
        Frame(*group, L"seriegroup", which, L"group of " + name, i);
        serie->SetSerieGroup(std::move(group));
        return serie;
    }
    static tesk::OwnerPtr<IProjectSettingSystemType> SystemType(IDuvoDataSetFactory& f, int which,
                                                                const std::wstring& name, int i) {
        auto systemType = f.CreateSystemType();
        Frame(*systemType, L"systemtype", which, name, i);
        std::wstring code = L"C" + std::to_wstring(i);
        systemType->SetCode(code);
        auto serie = Serie(f, L"systemserie", which, L"serie of " + name, i);
        systemType->AddSystemMaterialSerie(serie);
        return systemType;
    }
    static DataSetBalancingMethod Balancing(int which, const std::wstring& name) {
        DataSetBalancingMethod method;
        std::wstring id = IdOf(L"balancing", which);
        method.SetId(id);
        method.SetName(name);
        return method;
    }

    std::wstring m_dataPath;
    std::wstring m_ddt;
    std::uint64_t m_seed;
};

class SilentProgress : public tesk::IProgressReporter {
public:
    void ReportProgress(double) override {}
};

bool Merge(const std::wstring& dataPath, const std::wstring& projectId) {
    tesk::OwnerPtr<IDuvoDataset> dataset =
        IDuvoDataSetFactory::Get()->CreateDataset(dataPath, L"", L"", dataPath + L".files");
    if (!dataset) return false;
    bool changes = false;
    int localVersion = MepTabulaUtil::GetLocalVersion(dataPath, DataSetFilePath::DUVODDTFilePath, changes);
    int cloudVersion = MepTabulaUtil::GetCloudVersion(projectId);
    if (cloudVersion < 1) return false;
    SilentProgress progress;
    return dataset->MergeDataAndSendModifiedData(projectId, &progress, cloudVersion, localVersion);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: SettingsKillHelper edits SETTINGS SEED FROM TO [PREFIX [NAMEPREFIX]]\n"
                 "       SettingsKillHelper parts SETTINGS [PREFIX...]\n"
                 "       SettingsKillHelper upload|download|merge SETTINGS SERVER PROJECT\n");
    return 2;
}

}  // namespace

int CloudOperation(const std::string& operation, const std::wstring& dataPath, const std::wstring& server,
                   const std::wstring& projectId) {
    DuvoUserSessionUtils::SetSignedInUser(L"kill-user", L"kill-token");
    DuvoVersionUtils::SetProductVersion(L"2.4.0");
    CollaborationProjectSettingForPS::Configure({server, 10, projectId, L"ds-1"});
    const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    const std::wstring folder = dataPath + L".files";
    bool done = false;
    if (operation == "upload") {
        done = MepTabulaUtil::Get().SendModifiedDataToCloud(false, nullptr, dataPath, ddt, L"");
    } else if (operation == "merge") {
        done = Merge(dataPath, projectId);
    } else {
        done = MepTabulaUtil::SyncDataFromCloud(false, nullptr, dataPath, ddt, L"", folder, nullptr);
    }
    std::printf("%s %s\n", operation.c_str(), done ? "done" : "failed");
    return done ? 0 : 1;
}

int main(int argc, char** argv) {
    const std::string operation = argc > 1 ? argv[1] : "";
    if (argc == 5 && (operation == "upload" || operation == "download" || operation == "merge")) {
        return CloudOperation(argv[1], tesk::StringUtil::FromUtf8(argv[2]), tesk::StringUtil::FromUtf8(argv[3]),
                              tesk::StringUtil::FromUtf8(argv[4]));
    }
    if (argc >= 3 && operation == "parts") {
        EditScript script(tesk::StringUtil::FromUtf8(argv[2]), 0);
        bool written = script.WriteParts();
        for (int i = 3; i < argc; ++i) {
            g_idPrefix = tesk::StringUtil::FromUtf8(argv[i]);
            written = script.WriteParts() && written;
        }
        return written ? 0 : 1;
    }
    if (argc < 6 || argc > 8 || std::string(argv[1]) != "edits") return Usage();
    if (argc >= 7) g_idPrefix = tesk::StringUtil::FromUtf8(argv[6]);
    if (argc == 8) g_namePrefix = tesk::StringUtil::FromUtf8(argv[7]);
    const std::wstring dataPath = tesk::StringUtil::FromUtf8(argv[2]);
    const std::uint64_t seed = std::strtoull(argv[3], nullptr, 10);
    const int from = std::atoi(argv[4]);
    const int to = std::atoi(argv[5]);
    if (from < 0 || to < from) return Usage();
    EditScript script(dataPath, seed);
    for (int i = from; i < to; ++i) {
        if (!script.Run(i)) {
            std::printf("failed %d\n", i);
            return 1;
        }
        std::printf("done %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
