/*
 * Runs the dataset's cloud operations and turns each outcome into an exit code through
 * HostMessages::Conclude. Merge and sync start with a comparison, and its project id and version
 * numbers travel in one Comparison to the merge. Download and upload need nothing from it, so sync
 * calls them directly once it knows which is due. Transfers report to a progress bar, which is
 * finished before the outcome is concluded. The server and user are set apart from the dataset, in
 * ConfigureCollaboration, which has to run before a cloud operation that depends on them.
 */
#include "CloudCommands.h"

#include <cstdio>
#include <string>

#include "CollaborationProjectSettingForPS.h"
#include "DuvoDataSetEnums.h"
#include "DuvoUserSessionUtils.h"
#include "HostText.h"
#include "ProgressBar.h"
#include "RecoverDataInfo.h"

namespace duvo::host {
namespace {

// The host stamps the update time when a download or an upload went through.
constexpr bool kStampUpdateTime = true;

// What one comparison found. The dataset fills the id, the versions and the update time through
// its arguments, so the initial zeros and empty strings are what gets printed for a field it
// leaves alone.
struct Comparison {
    CompareVersionResult result = CompareVersion_Undecided;
    std::wstring projectId;
    int cloudVersion = 0;
    int localVersion = 0;
    std::wstring lastUpdate;
};

// "download", or "A download" when the demo names the project copy.
std::string StepName(const std::string& copy, const char* operation) {
    return copy.empty() ? std::string(operation) : copy + " " + operation;
}

// Being in step counts as decided, because having nothing to do is a valid answer. An
// uninitialised cloud project and an undecided comparison answer false, which makes the compare
// step conclude as failed.
bool StepDecided(CompareVersionResult result) {
    return result == CompareVersion_InStep || result == CompareVersion_DownloadDue ||
           result == CompareVersion_UploadDue || result == CompareVersion_MergeDue;
}

Comparison Compare(IDuvoDataset& dataset) {
    Comparison comparison;
    comparison.result = dataset.CompareCloudVersion(comparison.projectId, comparison.cloudVersion,
                                                    comparison.localVersion, comparison.lastUpdate);
    std::printf("project: %s\n", Narrow(comparison.projectId).c_str());
    std::printf("cloud version: %d\n", comparison.cloudVersion);
    std::printf("local version: %d\n", comparison.localVersion);
    // The line is left out rather than printed blank when there is no update time.
    if (!comparison.lastUpdate.empty()) std::printf("last update: %s\n", Narrow(comparison.lastUpdate).c_str());
    std::printf("due: %s\n", DueStep(comparison.result));
    return comparison;
}

// Compares and, when no step can be decided, says why; kExitOk to go on.
int CompareOrFail(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy, Comparison& comparison) {
    // Stored before the outcome is judged, so the caller has the details on failure too.
    comparison = Compare(dataset);
    return messages.Conclude(StepName(copy, "compare").c_str(), StepDecided(comparison.result));
}

// Expects a comparison that CompareOrFail has let through, since its project id and versions go to
// the dataset unchecked.
int Merge(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy, Comparison& comparison) {
    const std::string step = StepName(copy, "merge");
    ProgressBar bar(step);
    const bool merged = dataset.MergeDataAndSendModifiedData(comparison.projectId, &bar, comparison.cloudVersion,
                                                             comparison.localVersion);
    bar.Finish(merged);
    // One number stands for both sides: after a merge that also uploaded, cloud and local are
    // reported at the same version.
    if (merged) std::printf("merged: cloud and local version %d\n", comparison.localVersion);
    return messages.Conclude(step.c_str(), merged);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new enumerator is not handled.
// Undecided, and a value outside the enum, end at the last return.
const char* DueStep(CompareVersionResult result) {
    switch (result) {
        case CompareVersion_InStep:
            return "nothing, in step";
        case CompareVersion_DownloadDue:
            return "download";
        case CompareVersion_UploadDue:
            return "upload";
        case CompareVersion_MergeDue:
            return "merge";
        case CompareVersion_CloudNotInitialised:
            return "none, the cloud settings are not initialised";
        case CompareVersion_Undecided:
            break;
    }
    return "none, no step can be decided";
}

// These are static setters, not tied to a dataset. The demo relies on that and calls this again
// before each step to switch between its two users.
void ConfigureCollaboration(const CloudOptions& options) {
    CollaborationProjectSettingForPS::Configure(
        {options.server, options.timeOutSeconds, options.projectId, options.datasetId});
    DuvoUserSessionUtils::SetSignedInUser(options.userId, options.token);
    DuvoZalConfigUtil::SetCurrentEnv(options.environment);
}

int RunCompare(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy) {
    Comparison comparison;
    return CompareOrFail(dataset, messages, copy, comparison);
}

// Leaves the judgement to the caller: unlike RunCompare it neither concludes the step nor fails on
// an undecided result.
CompareVersionResult ShowComparison(IDuvoDataset& dataset) {
    return Compare(dataset).result;
}

int RunInitialise(IDuvoDataset& dataset, HostMessages& messages, const std::wstring& projectId) {
    const bool initialised = dataset.ApplyDefaultProjectSettingTemplate(projectId);
    if (initialised) std::printf("cloud project %s initialised from the default template\n", Narrow(projectId).c_str());
    return messages.Conclude("init", initialised);
}

int RunDownload(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy) {
    const std::string step = StepName(copy, "download");
    ProgressBar bar(step);
    RecoverDataInfo recoverInfo;
    const bool downloaded = dataset.SyncDataFromCloud(kStampUpdateTime, &bar, &recoverInfo);
    bar.Finish(downloaded);
    // The notice depends on success as well, so a failed download does not claim that types were
    // re-created.
    if (downloaded && recoverInfo.m_recovered) std::printf("system types deleted in the cloud were re-created\n");
    return messages.Conclude(step.c_str(), downloaded);
}

int RunUpload(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy) {
    const std::string step = StepName(copy, "upload");
    ProgressBar bar(step);
    const bool uploaded = dataset.SendModifiedDataToCloud(kStampUpdateTime, &bar);
    bar.Finish(uploaded);
    return messages.Conclude(step.c_str(), uploaded);
}

int RunMerge(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy) {
    // The merge works from the versions the comparison found.
    Comparison comparison;
    // Any decided result lets the merge go on, not just one that makes a merge due.
    if (const int status = CompareOrFail(dataset, messages, copy, comparison); status != kExitOk) return status;
    return Merge(dataset, messages, copy, comparison);
}

int RunSync(IDuvoDataset& dataset, HostMessages& messages, const std::string& copy) {
    Comparison comparison;
    if (const int status = CompareOrFail(dataset, messages, copy, comparison); status != kExitOk) return status;
    switch (comparison.result) {
        case CompareVersion_DownloadDue:
            return RunDownload(dataset, messages, copy);
        case CompareVersion_UploadDue:
            return RunUpload(dataset, messages, copy);
        case CompareVersion_MergeDue:
            return Merge(dataset, messages, copy, comparison);
        // Only an in-step result gets here, as CompareOrFail has already returned for the
        // undecided ones.
        default:
            return kExitOk;
    }
}

}  // namespace duvo::host
