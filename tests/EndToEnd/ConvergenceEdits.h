#pragma once
// Random local edits of a settings file, as users of several datasets of one
// project make them between their syncs, and the record of what each dataset
// did, so that the settings that must survive can be told from those another
// dataset may have overridden.
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace duvo::test {

enum class SettingKind { Material, SizeModule, SerieGroup, Serie, SystemType, CircuitTemplate };

// What a setting of the edits looks like: its name and the one value the edits
// change besides it (sizes, a code, a wire count).
struct SettingLook {
    std::wstring name;
    std::wstring detail;
    bool operator==(const SettingLook&) const = default;
};

using SettingKey = std::pair<SettingKind, std::wstring>;
// The settings of the edits a file holds, by kind and id.
using SettingSnapshot = std::map<SettingKey, SettingLook>;

SettingSnapshot ReadSnapshot(const std::wstring& dataPath);
std::string Describe(const SettingKey& key);

// One dataset's last word on a setting: how it left it, or removed.
struct LastWord {
    std::optional<SettingLook> look;
    int order = 0;  // of the action among all datasets' actions
};

class EditHistory {
public:
    void Note(const std::string& dataset, const SettingKey& key, std::optional<SettingLook> look);
    // Where the final snapshot keeps a setting differently from every last word
    // that may stand: the only dataset's word when one dataset alone touched it,
    // else any dataset's. Empty when nothing is lost.
    std::vector<std::string> Lost(const SettingSnapshot& final) const;

private:
    std::map<SettingKey, std::map<std::string, LastWord>> m_words;
    int m_order = 0;
};

// A merge gives a local setting whose name a cloud setting took a numbered name.
bool SameLook(const SettingLook& expected, const SettingLook& found);

class DatasetEditor {
public:
    DatasetEditor(std::string dataset, std::wstring dataPath, EditHistory& history)
        : m_dataset(std::move(dataset)), m_dataPath(std::move(dataPath)), m_history(history) {}

    // The settings every dataset's series and system types refer to, never removed.
    bool WriteAnchors();
    // One random creation, edit, rename or removal; false when the write failed.
    bool EditOnce(std::mt19937_64& rng);
    std::string LastAction() const { return m_lastAction; }

private:
    // held: the file's settings as the edit found them.
    bool Create(SettingKind kind, const SettingSnapshot& held, std::mt19937_64& rng);
    bool Change(const SettingKey& key, bool rename, const SettingSnapshot& held, std::mt19937_64& rng);
    bool Remove(const SettingKey& key);
    // value: the sizes, code or wire count to set; none keeps what the setting holds.
    bool Write(SettingKind kind, const std::wstring& id, std::wstring name, const std::optional<std::wstring>& value,
               bool created);
    std::wstring FreshName(SettingKind kind, const SettingSnapshot& held, std::mt19937_64& rng);

    std::string m_dataset;
    std::wstring m_dataPath;
    EditHistory& m_history;
    int m_counter = 0;
    std::string m_lastAction;
};

}  // namespace duvo::test
