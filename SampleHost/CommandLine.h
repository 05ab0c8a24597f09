#pragma once
// The host's command line: SampleHost SETTINGS_FILE [COMMAND [ARGS...]] [OPTIONS].
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MaterialCommands.h"

namespace duvo::host {

enum class Command {
    Report,
    List,
    Fill,
    MaterialAdd,
    MaterialList,
    MaterialDelete,
    Compare,
    Download,
    Upload,
    Merge,
    Sync,
};

// What the settings file must be like before a command runs.
enum class SettingsFileNeed { Any, Existing, New };

// The collaboration settings and the signed-in user a cloud command works with.
struct CloudOptions {
    std::wstring server;
    std::wstring projectId;
    std::wstring datasetId;
    std::wstring userId;
    std::wstring token;
    std::wstring environment;
    int timeOutSeconds = 30;
};

struct HostOptions {
    bool help = false;
    bool verbose = false;
    Command command = Command::Report;
    const char* commandName = "report";
    SettingsFileNeed settingsFileNeed = SettingsFileNeed::Existing;
    bool cloud = false;
    std::filesystem::path settingsFile;
    std::filesystem::path componentDb;
    std::filesystem::path combinedProductDb;
    std::filesystem::path binaryFolder;
    MaterialRequest material;
    CloudOptions cloudOptions;
};

// False with one line saying what is wrong. Cloud options left out are taken from
// the environment (DUVO_SERVER, DUVO_PROJECT_ID, ...); the token only from there.
bool ParseCommandLine(const std::vector<std::string>& args, HostOptions& options, std::string& error);

void PrintUsage(std::FILE* out);

}  // namespace duvo::host
