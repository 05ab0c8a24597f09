/*
 * Takes a parsed command line through one run of the host: it checks the settings file, starts
 * recording messages, configures the cloud if asked, loads the add-in, creates the dataset and
 * hands it to the chosen command. A step that fails ends the run with kExitFailed and a line on
 * stderr. The demo leaves this path once the factory is there, because it is given the factory and
 * a folder instead of a dataset.
 */
#include "HostRun.h"

#include <cstdio>
#include <system_error>

#include "AddinSession.h"
#include "CloudCommands.h"
#include "DemoCommand.h"
#include "FillCommand.h"
#include "HostMessages.h"
#include "HostText.h"
#include "MaterialCommands.h"
#include "ReportCommands.h"

namespace duvo::host {
namespace {

// A settings file in a missing folder would give an empty dataset that nothing can be
// stored in; a missing file, an empty list that looks like a real answer.
bool SettingsFileFits(const HostOptions& options) {
    const std::filesystem::path& file = options.settingsFile;
    // For the demo the path names a folder, so the file checks below do not apply.
    if (options.settingsFileNeed == SettingsFileNeed::DemoFolder) return DemoFolderFits(file);
    // Passing an error code makes the filesystem calls answer false instead of throwing; its value
    // is not read, so a path that cannot be examined counts as missing.
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "SampleHost: the folder of the settings file does not exist: %s\n",
                     folder.string().c_str());
        return false;
    }
    const bool exists = std::filesystem::exists(file, ec);
    if (exists && std::filesystem::is_directory(file, ec)) {
        std::fprintf(stderr, "SampleHost: the settings file is a folder: %s\n", file.string().c_str());
        return false;
    }
    // Existing and New are the two needs tested against the file's presence; with another value
    // the file may be there or not.
    if (options.settingsFileNeed == SettingsFileNeed::Existing && !exists) {
        std::fprintf(stderr, "SampleHost: no settings file %s (fill or download makes one)\n", file.string().c_str());
        return false;
    }
    if (options.settingsFileNeed == SettingsFileNeed::New && exists) {
        std::fprintf(stderr, "SampleHost: %s exists already; %s makes a new settings file\n", file.string().c_str(),
                     options.commandName);
        return false;
    }
    return true;
}

std::wstring Wide(const std::filesystem::path& path) {
    return tesk::StringUtil::FromUtf8(path.string());
}

int RunCommand(const HostOptions& options, IDuvoDataSetFactory& factory, IDuvoDataset& dataset,
               HostMessages& messages) {
    switch (options.command) {
        case Command::Report:
            return ReportSettings(dataset);
        case Command::List:
            return ListSettings(dataset);
        case Command::Fill:
            return FillSettings(factory, dataset, Wide(options.settingsFile));
        case Command::MaterialAdd:
            return AddMaterial(factory, dataset, options.material);
        case Command::MaterialList:
            return ListMaterials(dataset);
        case Command::MaterialDelete:
            return DeleteMaterial(dataset, options.material.text);
        case Command::Compare:
            return RunCompare(dataset, messages);
        case Command::Download:
            return RunDownload(dataset, messages);
        case Command::Upload:
            return RunUpload(dataset, messages);
        case Command::Merge:
            return RunMerge(dataset, messages);
        case Command::Sync:
            return RunSync(dataset, messages);
        case Command::Initialise:
            return RunInitialise(dataset, messages, options.cloudOptions.projectId);
        // RunHost handles the demo before it creates a dataset, so this case only completes the
        // switch, and reaching it would give kExitUsage.
        case Command::Demo:
            break;
    }
    return kExitUsage;
}

}  // namespace

int RunHost(const HostOptions& options) {
    // Checked before anything is loaded, so a wrong path costs no add-in start and creates no
    // dataset.
    if (!SettingsFileFits(options)) return kExitFailed;
    // Declared before the add-in session and so destroyed after it: notes posted while the add-in
    // shuts down are still printed.
    HostMessages messages(options.verbose);
    if (options.cloud) ConfigureCollaboration(options.cloudOptions);

    const bool report = options.command == Command::Report;
    const bool demo = options.command == Command::Demo;
    // Locals are destroyed in reverse order, so the dataset declared further down goes first and
    // this session after it. Keep the two in this order. The demo counts as a cloud command here
    // even when options.cloud is not set.
    AddinSession addin(report, options.cloud || demo);
    IDuvoDataSetFactory* factory = addin.Factory();
    if (!factory) {
        std::fprintf(stderr, "SampleHost: %s\n", addin.Error().c_str());
        return kExitFailed;
    }
    if (demo) return RunDemo(*factory, options.settingsFile, messages);
    // Every setting object and the dataset must be gone before the add-in is unloaded.
    tesk::OwnerPtr<IDuvoDataset> dataset =
        factory->CreateDataset(Wide(options.settingsFile), Wide(options.componentDb), Wide(options.combinedProductDb),
                               Wide(options.binaryFolder));
    if (!dataset) {
        std::fprintf(stderr, "SampleHost: the factory made no dataset\n");
        return kExitFailed;
    }
    if (report) {
        std::printf("dataset: %s\n", Narrow(dataset->GetDatasetFilePath()).c_str());
        std::printf("component database: %s\n", options.componentDb.string().c_str());
        std::printf("combined-product database: %s\n", options.combinedProductDb.string().c_str());
        std::printf("binary-file folder: %s\n", options.binaryFolder.string().c_str());
    }
    return RunCommand(options, *factory, *dataset, messages);
}

}  // namespace duvo::host
