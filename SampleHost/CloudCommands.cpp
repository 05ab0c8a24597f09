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

struct Comparison {
    CompareVersionResult result = CompareVersion_Undecided;
    std::wstring projectId;
    int cloudVersion = 0;
    int localVersion = 0;
    std::wstring lastUpdate;
};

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
    if (!comparison.lastUpdate.empty()) std::printf("last update: %s\n", Narrow(comparison.lastUpdate).c_str());
    std::printf("due: %s\n", DueStep(comparison.result));
    return comparison;
}

// Compares and, when no step can be decided, says why; kExitOk to go on.
int CompareOrFail(IDuvoDataset& dataset, HostMessages& messages, Comparison& comparison) {
    comparison = Compare(dataset);
    return messages.Conclude("compare", StepDecided(comparison.result));
}

int Merge(IDuvoDataset& dataset, HostMessages& messages, Comparison& comparison) {
    ProgressBar bar("merge");
    const bool merged = dataset.MergeDataAndSendModifiedData(comparison.projectId, &bar, comparison.cloudVersion,
                                                             comparison.localVersion);
    bar.Finish(merged);
    if (merged) std::printf("merged: cloud and local version %d\n", comparison.localVersion);
    return messages.Conclude("merge", merged);
}

}  // namespace

void ConfigureCollaboration(const CloudOptions& options) {
    CollaborationProjectSettingForPS::Configure(
        {options.server, options.timeOutSeconds, options.projectId, options.datasetId});
    DuvoUserSessionUtils::SetSignedInUser(options.userId, options.token);
    DuvoZalConfigUtil::SetCurrentEnv(options.environment);
}

int RunCompare(IDuvoDataset& dataset, HostMessages& messages) {
    Comparison comparison;
    return CompareOrFail(dataset, messages, comparison);
}

int RunDownload(IDuvoDataset& dataset, HostMessages& messages) {
    ProgressBar bar("download");
    RecoverDataInfo recoverInfo;
    const bool downloaded = dataset.SyncDataFromCloud(kStampUpdateTime, &bar, &recoverInfo);
    bar.Finish(downloaded);
    if (downloaded && recoverInfo.m_recovered) std::printf("system types deleted in the cloud were re-created\n");
    return messages.Conclude("download", downloaded);
}

int RunUpload(IDuvoDataset& dataset, HostMessages& messages) {
    ProgressBar bar("upload");
    const bool uploaded = dataset.SendModifiedDataToCloud(kStampUpdateTime, &bar);
    bar.Finish(uploaded);
    return messages.Conclude("upload", uploaded);
}

int RunMerge(IDuvoDataset& dataset, HostMessages& messages) {
    // The merge works from the versions the comparison found.
    Comparison comparison;
    if (const int status = CompareOrFail(dataset, messages, comparison); status != kExitOk) return status;
    return Merge(dataset, messages, comparison);
}

int RunSync(IDuvoDataset& dataset, HostMessages& messages) {
    Comparison comparison;
    if (const int status = CompareOrFail(dataset, messages, comparison); status != kExitOk) return status;
    switch (comparison.result) {
        case CompareVersion_DownloadDue:
            return RunDownload(dataset, messages);
        case CompareVersion_UploadDue:
            return RunUpload(dataset, messages);
        case CompareVersion_MergeDue:
            return Merge(dataset, messages, comparison);
        default:
            return kExitOk;
    }
}

}  // namespace duvo::host
