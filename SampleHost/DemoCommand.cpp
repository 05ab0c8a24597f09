/*
 * Plays two users who work on copies of one cloud project, against a service process started for
 * the occasion. It makes the folders, starts the service, creates a dataset for each copy and runs
 * a fixed list of steps, stopping at the first that fails. Both copies are then compared with the
 * cloud and with each other. Since the signed-in user is not tied to a dataset, WorkOn has to come
 * before each step. DemoFolderFits makes nothing and is meant to pass before RunDemo, which fails
 * if its folders already exist.
 */
#include "DemoCommand.h"

#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "AddinSession.h"
#include "CloudCommands.h"
#include "DemoComparison.h"
#include "FillCommand.h"
#include "HostText.h"
#include "IMaterialData.h"
#include "IProjectSettingMaterial.h"
#include "MaterialCommands.h"
#include "ReportCommands.h"
#include "ServiceProcess.h"

namespace duvo::host {
namespace {

constexpr char kServiceProgram[] = "DuvoCloudService";
constexpr char kServiceFolder[] = "cloud";
constexpr char kSettingsFileName[] = "settings.zset";
constexpr wchar_t kProjectId[] = L"demo-project";

// Both copies change the one material, and each adds a material of one name.
constexpr wchar_t kSharedMaterial[] = L"PPR";
constexpr wchar_t kClashingMaterial[] = L"铜";

// One user's side of the demo. The copy owns its dataset, which stays empty until RunDemo has the
// service running.
struct DemoCopy {
    std::string name;  // "A" or "B"
    std::wstring userId;
    std::wstring token;
    // Differs between the copies, so that their renames of the same material conflict.
    const wchar_t* renameTo;
    std::filesystem::path folder;
    tesk::OwnerPtr<IDuvoDataset> dataset;

    std::filesystem::path SettingsFile() const { return folder / kSettingsFileName; }
    // The pair the service accepts from this copy's user.
    std::string Credentials() const { return Narrow(userId) + ":" + Narrow(token); }
};

std::filesystem::path ServicePath() {
    return HostFolder() / kServiceProgram;
}

std::wstring Wide(const std::filesystem::path& path) {
    return tesk::StringUtil::FromUtf8(path.string());
}

// Progress goes to stderr and headings to stdout, so both are flushed to keep them in order when
// they share a terminal.
void Heading(const std::string& text) {
    std::fflush(stderr);
    std::printf("\n== %s\n", text.c_str());
    std::fflush(stdout);
}

// The copy's user signs in, on the service the demo started.
void WorkOn(const DemoCopy& copy, const std::wstring& server) {
    // The time-out and environment name keep their defaults. Copy A gets the dataset id
    // "work-unit-A".
    CloudOptions options;
    options.server = server;
    options.projectId = kProjectId;
    options.datasetId = L"work-unit-" + tesk::StringUtil::FromUtf8(copy.name);
    options.userId = copy.userId;
    options.token = copy.token;
    ConfigureCollaboration(options);
}

// Renames the material both copies change, and adds the one whose name both choose.
int EditCopy(IDuvoDataSetFactory& factory, DemoCopy& copy) {
    const MaterialTable* table = FindMaterialTable(MEPDiscipline_Plumbing, MEPObjectType_Pipe);
    IMaterialData* materials = table ? copy.dataset->GetMaterialData(table->id) : nullptr;
    std::wstring sharedId;
    if (materials) {
        for (const IProjectSettingMaterial* material : materials->GetMaterialList()) {
            if (material->GetName() == kSharedMaterial) sharedId = material->GetId();
        }
    }
    // This also covers a missing table or material data: both leave sharedId empty, so table is
    // known to be non-null when it is dereferenced below.
    if (sharedId.empty()) {
        std::fprintf(stderr, "SampleHost: copy %s holds no material %s\n", copy.name.c_str(),
                     Narrow(kSharedMaterial).c_str());
        return kExitFailed;
    }
    // Goes by id, which still identifies the material once its name has changed.
    if (const int status = RenameMaterial(*copy.dataset, *table, sharedId, copy.renameTo); status != kExitOk) {
        return status;
    }
    return AddMaterial(factory, *copy.dataset, MaterialRequest{kClashingMaterial, table});
}

}  // namespace

bool DemoFolderFits(const std::filesystem::path& folder) {
    std::error_code ec;
    // The error_code overload does not throw; a folder that cannot be examined is reported like
    // one that does not exist.
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "SampleHost: the demo folder does not exist: %s\n", folder.string().c_str());
        return false;
    }
    for (const char* made : {"A", "B", kServiceFolder}) {
        if (std::filesystem::exists(folder / made, ec)) {
            std::fprintf(stderr, "SampleHost: %s exists already; the demo starts in a folder without A, B and %s\n",
                         (folder / made).string().c_str(), kServiceFolder);
            return false;
        }
    }
    return true;
}

int RunDemo(IDuvoDataSetFactory& factory, const std::filesystem::path& folder, HostMessages& messages) {
    std::error_code ec;
    const std::filesystem::path service = ServicePath();
    // Checked before any folder is made, so a missing service leaves the demo folder untouched and
    // the demo can be run there later.
    if (!std::filesystem::is_regular_file(service, ec)) {
        std::fprintf(stderr, "SampleHost: no local cloud service beside the host: %s\n", service.string().c_str());
        return kExitFailed;
    }
    const std::filesystem::path stateFolder = folder / kServiceFolder;
    DemoCopy a{"A", L"alice", L"demo-token-a", L"PPR 冷水管", folder / "A", {}};
    DemoCopy b{"B", L"bob", L"demo-token-b", L"PPR 热水管", folder / "B", {}};
    for (const std::filesystem::path& made : {stateFolder, a.folder, b.folder}) {
        // Also false when the folder is already there, so the demo never works on the leftovers of
        // an earlier run.
        if (!std::filesystem::create_directory(made, ec)) {
            std::fprintf(stderr, "SampleHost: cannot make %s\n", made.string().c_str());
            return kExitFailed;
        }
    }

    Heading("local cloud service");
    // The destructor stops the service on every way out of the demo.
    cloud::ServiceProcess cloudService(service.string(), {"--state", (stateFolder / "state.db").string(), "--user",
                                                          a.Credentials(), "--user", b.Credentials()});
    if (!cloudService.Start()) {
        std::fprintf(stderr, "SampleHost: the local cloud service %s did not start\n", service.string().c_str());
        return kExitFailed;
    }
    const std::wstring server = cloudService.WideBaseUrl();
    std::printf("%s listening on %s, state in %s\n", service.string().c_str(), cloudService.BaseUrl().c_str(),
                stateFolder.string().c_str());

    for (DemoCopy* copy : {&a, &b}) {
        const std::filesystem::path file = copy->SettingsFile();
        // The paths lie in folders made a moment ago, so both copies start without settings: A is
        // filled by a later step and B gets its content by syncing.
        copy->dataset =
            factory.CreateDataset(Wide(file), Wide(copy->folder / "Component.db"),
                                  Wide(copy->folder / "CombinedProduct.db"), Wide(copy->folder / "BinaryFiles"));
        if (!copy->dataset) {
            std::fprintf(stderr, "SampleHost: the factory made no dataset\n");
            return kExitFailed;
        }
        std::printf("copy %s: %s (user %s)\n", copy->name.c_str(), file.string().c_str(), Narrow(copy->userId).c_str());
    }

    // The copy named here is both the one whose user signs in and the one handed to run.
    struct Step {
        DemoCopy* copy;
        std::string title;
        std::function<int(DemoCopy&)> run;
    };
    // What a host does with a copy: compare, then the step that is due.
    const auto sync = [&](DemoCopy& copy) { return RunSync(*copy.dataset, messages, copy.name); };
    const auto edit = [&](DemoCopy& copy) { return EditCopy(factory, copy); };
    // The order makes the story. The project is initialised before A uploads, and B downloads
    // before either side edits, so both start from the same material. A then syncs its edit first,
    // which leaves B with local changes against a newer cloud version and so a merge. The last two
    // syncs bring both copies up to B's upload.
    const std::vector<Step> steps{
        {&a, "A initialises the cloud project",
         [&](DemoCopy& copy) { return RunInitialise(*copy.dataset, messages, kProjectId); }},
        {&a, "A fills its copy",
         [&](DemoCopy& copy) { return FillSettings(factory, *copy.dataset, Wide(copy.SettingsFile())); }},
        {&a, "A uploads", [&](DemoCopy& copy) { return RunUpload(*copy.dataset, messages, copy.name); }},
        {&a, "A syncs: takes the version its upload made", sync},
        {&b, "B syncs: downloads a new copy", sync},
        {&a, "A edits: renames material PPR and adds material 铜", edit},
        {&b, "B edits: renames the same material and adds one of the same name", edit},
        {&a, "A syncs: uploads first", sync},
        {&b, "B syncs: merges (the cloud wins the conflict, B's clashing name is numbered) and uploads", sync},
        {&a, "A syncs: downloads B's changes", sync},
        {&b, "B syncs: takes the version its upload made", sync},
    };
    for (const Step& step : steps) {
        Heading(step.title);
        WorkOn(*step.copy, server);
        if (const int status = step.run(*step.copy); status != kExitOk) {
            std::fprintf(stderr, "SampleHost: the demo stopped at \"%s\"\n", step.title.c_str());
            return status;
        }
    }

    bool inStep = true;
    for (const DemoCopy* copy : {&a, &b}) {
        Heading(copy->name + " compares");
        WorkOn(*copy, server);
        // The comparison stands to the left of && so that it runs, and prints, for B even when A
        // is out of step.
        inStep = ShowComparison(*copy->dataset) == CompareVersion_InStep && inStep;
        // The finding is kept in inStep and judged at the end, so the step itself is concluded as
        // a success whatever it was.
        messages.Conclude((copy->name + " compare").c_str(), true);
    }

    Heading("the settings of A and B");
    const bool equal = PrintSideBySide(CollectSettingLines(*a.dataset), CollectSettingLines(*b.dataset));
    // The rows are already collected and nothing below needs the cloud. Earlier returns leave the
    // stopping to the destructor.
    cloudService.Stop();
    std::printf("\n%s\n%s\n", equal ? "A and B hold the same settings." : "A and B differ (rows marked *).",
                inStep ? "Both are in step with the cloud, no local change left."
                       : "A copy is not in step with the cloud or holds local changes.");
    // Equal settings are not enough: a copy with changes still to send fails the demo too.
    return equal && inStep ? kExitOk : kExitFailed;
}

}  // namespace duvo::host
