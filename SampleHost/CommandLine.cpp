/*
 * Turns the argument list into HostOptions, driven by one table of commands and one of options. A
 * first pass splits the arguments into plain words and options with values; the words then give
 * the settings file and the command. Option values are applied last, because the command decides
 * whether cloud options are allowed and the settings file's folder supplies the default paths they
 * override. For a cloud command the environment then fills the cloud options that were not given.
 * The first problem found ends the parse with its reason in the error text.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "tesk/StringUtil.h"

namespace duvo::host {
namespace {

// One accepted command form. Commands that share a first word, such as the material ones, have a
// row for each subcommand.
struct CommandSpec {
    const char* word;
    const char* subWord;  // nullptr: the command is one word
    Command command;
    // Counts only what follows the command words: "material add PPR plumbing pipe" has 3.
    std::size_t argCount;
    SettingsFileNeed need;
    // Decides whether cloud options are accepted and whether the environment is read for them.
    bool cloud;
};

// A missing file is a new project for the cloud commands that bring settings in;
// the others read what is there.
constexpr CommandSpec kCommands[] = {
    {"report", nullptr, Command::Report, 0, SettingsFileNeed::Existing, false},
    {"list", nullptr, Command::List, 0, SettingsFileNeed::Existing, false},
    {"fill", nullptr, Command::Fill, 0, SettingsFileNeed::New, false},
    {"material", "add", Command::MaterialAdd, 3, SettingsFileNeed::Any, false},
    {"material", "list", Command::MaterialList, 0, SettingsFileNeed::Existing, false},
    {"material", "delete", Command::MaterialDelete, 1, SettingsFileNeed::Existing, false},
    {"compare", nullptr, Command::Compare, 0, SettingsFileNeed::Any, true},
    {"download", nullptr, Command::Download, 0, SettingsFileNeed::Any, true},
    {"upload", nullptr, Command::Upload, 0, SettingsFileNeed::Existing, true},
    {"merge", nullptr, Command::Merge, 0, SettingsFileNeed::Existing, true},
    {"sync", nullptr, Command::Sync, 0, SettingsFileNeed::Any, true},
};

// Path replaces a default path, Cloud goes through SetCloudOption and needs a cloud command, and
// Flag takes no value.
enum class OptionKind { Path, Cloud, Flag };

struct OptionSpec {
    const char* name;
    OptionKind kind;
    const char* environment;  // where a cloud option is taken from when it is not given
};

// A new row is not enough by itself. Cloud names are matched again in SetCloudOption and path
// names in ParseCommandLine, where an unmatched path would set the binary folder, and a flag sets
// verbose whatever its name.
constexpr OptionSpec kOptions[] = {
    {"--component-db", OptionKind::Path, nullptr},
    {"--combined-product-db", OptionKind::Path, nullptr},
    {"--binary-folder", OptionKind::Path, nullptr},
    {"--server", OptionKind::Cloud, "DUVO_SERVER"},
    {"--project", OptionKind::Cloud, "DUVO_PROJECT_ID"},
    {"--dataset", OptionKind::Cloud, "DUVO_DATASET_ID"},
    {"--user", OptionKind::Cloud, "DUVO_USER_ID"},
    {"--timeout", OptionKind::Cloud, "DUVO_TIMEOUT"},
    {"--env", OptionKind::Cloud, "DUVO_ENV"},
    {"--verbose", OptionKind::Flag, nullptr},
};

// Names match in full, without abbreviations. The answer points into the static table, so it stays
// valid; null means unknown.
const OptionSpec* FindOption(const std::string& name) {
    for (const OptionSpec& option : kOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// Expects the program name in words[0] and the command in words[1], with the settings file already
// removed. Answers null with the reason in error.
const CommandSpec* FindCommand(const std::vector<std::string>& words, std::string& error) {
    const std::string& word = words[1];
    // Settled first, so that falling out of the loop below can only mean a bad or absent
    // subcommand.
    const bool known = std::any_of(std::begin(kCommands), std::end(kCommands),
                                   [&](const CommandSpec& spec) { return word == spec.word; });
    if (!known) {
        error = "unknown command \"" + word + "\"";
        return nullptr;
    }
    for (const CommandSpec& spec : kCommands) {
        if (word != spec.word) continue;
        // The size is tested before words[2] is read, since "material" may stand alone.
        if (spec.subWord && (words.size() < 3 || words[2] != spec.subWord)) continue;
        const std::size_t wordCount = spec.subWord ? 2 : 1;
        // The 1 is the program name. "material delete 7" is 4 words with it, so 4 - 1 - 2 leaves 1
        // argument. The subtraction cannot wrap below zero, because the command words have been
        // matched by now.
        if (words.size() - 1 - wordCount != spec.argCount) {
            error = word + (spec.subWord ? std::string(" ") + spec.subWord : "") + " takes " +
                    std::to_string(spec.argCount) + " argument" + (spec.argCount == 1 ? "" : "s") + ", " +
                    std::to_string(words.size() - 1 - wordCount) + " given";
            return nullptr;
        }
        return &spec;
    }
    // Only "material" has subcommands, which is why the message can list them outright. Another
    // command with subcommands would need its own list.
    error = words.size() < 3 ? word + " needs a subcommand (add, list or delete)"
                             : "unknown " + word + " subcommand \"" + words[2] + "\"";
    return nullptr;
}

// Accepts "30" but not "30s", where parsing stops at the s, nor "0" or "3601". A number too big
// for long is clamped by strtol and then fails the range test. On failure seconds keeps its value.
bool ParseTimeOut(const std::string& text, int& seconds) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 3600) return false;
    seconds = static_cast<int>(value);
    return true;
}

bool IsServiceAddress(const std::string& text) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::size_t length = std::strlen(scheme);
        if (text.size() > length && text.compare(0, length, scheme) == 0) return true;
    }
    return false;
}

// Works on the text of the path, so the file need not exist: in /work, "./a/../p.zset" becomes
// /work/p.zset. If the current folder cannot be determined, the path is kept as typed.
std::filesystem::path AbsolutePath(const std::string& text) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(text, ec);
    return ec ? std::filesystem::path(text) : path.lexically_normal();
}

// Sets one cloud option from its text; false with the reason when the text is unusable.
bool SetCloudOption(const std::string& name, const std::string& value, CloudOptions& cloud, std::string& error) {
    const std::wstring wide = tesk::StringUtil::FromUtf8(value);
    if (name == "--server") {
        if (!IsServiceAddress(value)) {
            error = "bad service address \"" + value + "\": give http://HOST[:PORT] or https://HOST[:PORT]";
            return false;
        }
        cloud.server = wide;
    } else if (name == "--project") {
        cloud.projectId = wide;
    } else if (name == "--dataset") {
        cloud.datasetId = wide;
    } else if (name == "--user") {
        cloud.userId = wide;
    } else if (name == "--env") {
        cloud.environment = wide;
    } else if (name == "--timeout" && !ParseTimeOut(value, cloud.timeOutSeconds)) {
        // Reached only for a refused time-out. The condition above stores an accepted one itself,
        // and control then falls through to the true at the end.
        error = "bad time-out \"" + value + "\": give whole seconds from 1 to 3600";
        return false;
    }
    return true;
}

// Fills in what the command line left out, then checks that a server and a project are known.
// Expects error to be empty on entry, because the answer is read from it at the end.
bool TakeCloudEnvironment(const std::vector<std::string>& given, const std::string& command, CloudOptions& cloud,
                          std::string& error) {
    for (const OptionSpec& option : kOptions) {
        if (option.kind != OptionKind::Cloud) continue;
        // The command line wins, and the variable is not even parsed: a bad DUVO_TIMEOUT does no
        // harm when --timeout is given.
        if (std::find(given.begin(), given.end(), option.name) != given.end()) continue;
        const char* value = std::getenv(option.environment);
        // A variable set to nothing counts as not set.
        if (!value || !*value) continue;
        if (!SetCloudOption(option.name, value, cloud, error)) {
            // Tells the user that the bad value came from a variable, not from something they
            // typed.
            error += " (from " + std::string(option.environment) + ")";
            return false;
        }
    }
    // A token on the command line would show in every process listing.
    if (const char* token = std::getenv("DUVO_TOKEN")) cloud.token = tesk::StringUtil::FromUtf8(token);
    // Only these two are required; dataset, user, token and environment name may stay empty. With
    // both missing, the server is reported first.
    if (cloud.server.empty()) {
        error = command + " needs the service address: --server URL or DUVO_SERVER";
    } else if (cloud.projectId.empty()) {
        error = command + " needs the project id: --project ID or DUVO_PROJECT_ID";
    }
    return error.empty();
}

}  // namespace

// Fields not mentioned on the command line keep the values they came in with, so options should be
// freshly constructed. After a failure it may be partly filled.
bool ParseCommandLine(const std::vector<std::string>& args, HostOptions& options, std::string& error) {
    // The program name holds index 0 even when args is empty, so the command words sit at fixed
    // positions.
    std::vector<std::string> words{args.empty() ? std::string("SampleHost") : args[0]};
    std::vector<std::string> givenCloudOptions;
    struct ValuedOption {
        std::string name;
        OptionKind kind;
        std::string value;
    };
    std::vector<ValuedOption> valued;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a plain word. After "--" everything is, which allows a settings file whose
        // name starts with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            // Parsing ends here, so help needs no settings file and mistakes further along are not
            // reported.
            options.help = true;
            return true;
        } else {
            // Splits at the first equals sign, so the value may contain more of them. Without one,
            // find gives npos and substr takes the whole argument.
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            const OptionSpec* option = FindOption(name);
            if (!option) {
                error = "unknown option " + name;
                return false;
            }
            if (option->kind == OptionKind::Flag) {
                if (equals != std::string::npos) {
                    error = name + " takes no value";
                    return false;
                }
                // There is only one flag, so its name is not looked at again.
                options.verbose = true;
                continue;
            }
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is the value whatever it looks like, and advancing i keeps the
                // loop from reading it a second time.
                value = args[++i];
            } else {
                error = name + " needs a value";
                return false;
            }
            if (value.empty()) {
                error = name + " needs a value";
                return false;
            }
            if (option->kind == OptionKind::Cloud) givenCloudOptions.push_back(name);
            // Held back until the command is known, since options may come before it on the line.
            valued.push_back({name, option->kind, value});
        }
    }
    if (words.size() < 2) {
        error = "missing the settings file";
        return false;
    }
    options.settingsFile = AbsolutePath(words[1]);
    // Moves the command to words[1], where FindCommand expects it.
    words.erase(words.begin() + 1);
    // With no command given, the defaults in HostOptions stand: a report on an existing file.
    if (words.size() >= 2) {
        const CommandSpec* spec = FindCommand(words, error);
        if (!spec) return false;
        options.command = spec->command;
        options.commandName = spec->word;
        options.settingsFileNeed = spec->need;
        options.cloud = spec->cloud;
        // FindCommand has checked the count, so the last argCount words are exactly the arguments:
        // for "material delete 7" that is just "7".
        const std::vector<std::string> commandArgs(words.end() - static_cast<std::ptrdiff_t>(spec->argCount),
                                                   words.end());
        if (spec->command == Command::MaterialAdd && !ParseMaterialAdd(commandArgs, options.material, error)) {
            return false;
        }
        if (spec->command == Command::MaterialDelete) {
            // For a delete, the request's text carries the material's id instead of a name.
            options.material.text = tesk::StringUtil::FromUtf8(commandArgs.at(0));
        }
    }

    // Defaults come before the loop below so that path options can replace them. /p/house.zset
    // gives /p/Component.db.
    const std::filesystem::path folder = options.settingsFile.parent_path();
    options.componentDb = folder / "Component.db";
    options.combinedProductDb = folder / "CombinedProduct.db";
    options.binaryFolder = folder / "BinaryFiles";
    // Applied in the order given, so the last of a repeated option wins.
    for (const auto& [name, kind, value] : valued) {
        if (kind == OptionKind::Path) {
            std::filesystem::path& target = name == "--component-db"          ? options.componentDb
                                            : name == "--combined-product-db" ? options.combinedProductDb
                                                                              : options.binaryFolder;
            target = AbsolutePath(value);
        } else if (!options.cloud) {
            error = name + " applies only to the cloud commands (compare, download, upload, merge, sync)";
            return false;
        } else if (!SetCloudOption(name, value, options.cloudOptions, error)) {
            return false;
        }
    }
    // Other commands skip the environment, so they run without a server or project being set.
    return !options.cloud || TakeCloudEnvironment(givenCloudOptions, options.commandName, options.cloudOptions, error);
}

// The text is kept by hand: a change to kCommands, kOptions, the default time-out or the exit
// codes has to be made here too.
void PrintUsage(std::FILE* out) {
    std::fputs(
        "usage: SampleHost SETTINGS_FILE [COMMAND [ARGS...]] [OPTIONS]\n"
        "\n"
        "settings commands:\n"
        "  report                  how many settings each table holds (the default)\n"
        "  list                    every setting: table, kind, id, name\n"
        "  fill                    a new settings file with a small project's settings\n"
        "  material add NAME DISCIPLINE OBJECTTYPE\n"
        "  material list\n"
        "  material delete ID\n"
        "cloud commands:\n"
        "  compare                 which step is due, with the cloud and local versions\n"
        "  download                download the cloud's changes and apply them\n"
        "  upload                  upload the local changes\n"
        "  merge                   merge the cloud's and the local changes, then upload\n"
        "  sync                    compare, then download, upload or merge as due\n"
        "\n"
        "options:\n"
        "  --component-db PATH, --combined-product-db PATH, --binary-folder PATH\n"
        "                          the dataset's other paths (default: Component.db,\n"
        "                          CombinedProduct.db and BinaryFiles beside SETTINGS_FILE)\n"
        "  --server URL            the cloud settings service            (DUVO_SERVER)\n"
        "  --project ID            the working project                   (DUVO_PROJECT_ID)\n"
        "  --dataset ID            the working dataset (work unit)       (DUVO_DATASET_ID)\n"
        "  --user ID               the signed-in user                    (DUVO_USER_ID)\n"
        "  --timeout SECONDS       request time-out, default 30          (DUVO_TIMEOUT)\n"
        "  --env NAME              server environment name               (DUVO_ENV)\n"
        "                          the user's token is read from DUVO_TOKEN only\n"
        "  --verbose               show the platform's debug warnings and log lines\n"
        "  -h, --help              show this help\n"
        "\n"
        "  DISCIPLINE: hvac (1), plumbing (2), electrical (3)\n"
        "  OBJECTTYPE: pipe (1), duct (2), cabletray (3), conduit (4), cable (5)\n"
        "  materials exist for plumbing pipe, hvac pipe, hvac duct, electrical cabletray\n"
        "  and electrical conduit.\n"
        "exit status: 0 done, 1 the operation failed, 2 bad command line.\n",
        out);
}

}  // namespace duvo::host
