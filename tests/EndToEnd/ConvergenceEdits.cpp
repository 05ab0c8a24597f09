/*
 * Picks random edits, carries them out on a settings file and keeps what each dataset last did, so
 * that a final state can be checked against it. EditOnce reads a snapshot of the file, chooses a
 * setting from it and goes through Create, Change or Remove; the first two meet in Write. Write
 * computes the look it expects the snapshot to read back, and it and Remove note an action in the
 * shared EditHistory once it has succeeded. Lost later compares those notes with a final snapshot.
 * WriteAnchors has to come first, and its settings must reach a file before series or system types
 * can be created there.
 */
#include "ConvergenceEdits.h"

#include <algorithm>
#include <cwctype>

#include "DataSetFilePath.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "MepTabulaUtil.h"
#include "tesk/StringUtil.h"

namespace duvo::test {
namespace {

// Every setting of the edits lives in one place, so that one list read finds it;
// materials with the pipes, since the cloud keeps materials only there.
constexpr DuvoProjectSettingMEPObjectType kType = MEPObjectType_Duct;
constexpr DuvoProjectSettingMEPObjectType kMaterialType = MEPObjectType_Pipe;
constexpr MEPDisciplineId kDiscipline = MEPDiscipline_HVAC;
// Gives the indexes 0 and 1. Write reads the index of an anchor serie back from the last character
// of its id, so this must not exceed 10.
constexpr int kAnchors = 2;
const std::wstring kPrefix = L"cv-";
// Starts with kPrefix as well, so snapshots contain the anchors and edits may rename or change
// them.
const std::wstring kAnchorPrefix = L"cv-anchor-";

// The path is copied on the first call and kept for the rest of the run.
const std::wstring& Ddt() {
    static const std::wstring ddt = DataSetFilePath::DUVODDTFilePath;
    return ddt;
}

IDuvoDataSetFactory& Factory() {
    return *IDuvoDataSetFactory::Get();
}

// The words go into ids and names as well as messages. CircuitTemplate leaves the switch for the
// last return, so every path yields a word.
const wchar_t* KindWord(SettingKind kind) {
    switch (kind) {
        case SettingKind::Material:
            return L"material";
        case SettingKind::SizeModule:
            return L"module";
        case SettingKind::SerieGroup:
            return L"group";
        case SettingKind::Serie:
            return L"serie";
        case SettingKind::SystemType:
            return L"systemtype";
        case SettingKind::CircuitTemplate:
            break;
    }
    return L"circuit";
}

bool OfTheEdits(const std::wstring& id) {
    return id.starts_with(kPrefix);
}

bool IsAnchor(const SettingKey& key) {
    return key.second.starts_with(kAnchorPrefix);
}

// SerieGroup with index 1 gives "cv-anchor-group-1".
std::wstring AnchorId(SettingKind kind, int index) {
    return kAnchorPrefix + KindWord(kind) + L"-" + std::to_wstring(index);
}

// Fills the fields a new setting needs before its first write. The type and discipline must be
// those the list reads ask for, or the setting would not be found again; materials replace the
// type afterwards.
template <typename Setting>
void Frame(Setting& setting, std::wstring id, std::wstring name) {
    setting.SetId(id);
    setting.SetName(name);
    setting.SetMEPType(kType);
    setting.SetDisciplineId(kDiscipline);
    setting.SetCreateTime(1700000000);
}

// Moves the match out of the list, so the caller owns it and the list must not be used for that
// entry any more. Null entries are skipped, and no match gives an empty pointer.
template <typename Setting>
tesk::OwnerPtr<Setting> TakeWithId(std::vector<tesk::OwnerPtr<Setting>>& list, const std::wstring& id) {
    for (auto& setting : list) {
        if (setting && setting->GetId() == id) return std::move(setting);
    }
    return {};
}

// This and the other single reads report a setting that is not found as an empty pointer, which
// Write and Remove test before using it.
tesk::OwnerPtr<IProjectSettingMaterial> ReadMaterial(const std::wstring& path, const std::wstring& id) {
    tesk::OwnerPtr<IProjectSettingMaterial> material;
    MepTabulaUtil::ReadMaterial(path, Ddt(), id, material);
    return material;
}
// Reads the whole list for the type and discipline and picks the id out of it; a module stored
// under another type is not found.
tesk::OwnerPtr<IProjectSettingSizeModule> ReadModule(const std::wstring& path, const std::wstring& id) {
    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> list;
    MepTabulaUtil::ReadSizeModuleList(path, Ddt(), kType, kDiscipline, list);
    return TakeWithId(list, id);
}
tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> ReadGroup(const std::wstring& path, const std::wstring& id) {
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> list;
    MepTabulaUtil::ReadMEPMaterialSerieGroupList(path, Ddt(), kType, kDiscipline, list);
    return TakeWithId(list, id);
}
tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> ReadSerie(const std::wstring& path, const std::wstring& id) {
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie;
    MepTabulaUtil::ReadMEPMaterialSerie(path, Ddt(), L"", id, serie);
    return serie;
}
tesk::OwnerPtr<IProjectSettingSystemType> ReadSystemType(const std::wstring& path, const std::wstring& id) {
    tesk::OwnerPtr<IProjectSettingSystemType> systemType;
    MepTabulaUtil::ReadSystemType(path, Ddt(), L"", id, systemType);
    return systemType;
}
tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> ReadCircuitTemplate(const std::wstring& path,
                                                                       const std::wstring& id) {
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>> list;
    MepTabulaUtil::ReadCircuitTemplateList(path, Ddt(), list);
    return TakeWithId(list, id);
}

// Used both for the look Write expects and for the one ReadSnapshot finds, so the two texts can be
// compared as they are. The size is cut to a whole number and a missing reference shows as "-",
// for example "max 250 group cv-anchor-group-0 module -".
std::wstring SerieDetail(const IProjectSettingMEPMaterialSerie& serie) {
    const auto* group = serie.GetSerieGroup();
    const auto* module = serie.GetSizeModule();
    return L"max " + std::to_wstring(static_cast<long long>(serie.GetMaxSize())) + L" group " +
           (group ? group->GetId() : L"-") + L" module " + (module ? module->GetId() : L"-");
}

// Series are added in list order, so the same series in another order count as a different look.
std::wstring SystemTypeDetail(const IProjectSettingSystemType& systemType) {
    std::wstring detail = L"code " + systemType.GetCode();
    for (const IProjectSettingMEPMaterialSerie* serie : systemType.GetSystemMaterialSerieList()) {
        if (serie) detail += L" serie " + serie->GetId();
    }
    return detail;
}

// The referred anchor of a new serie or system type, the same for the same id.
int AnchorFor(const std::wstring& id) {
    // The remainder is 0 or 1. std::hash promises equal results only within one run of the
    // program, so another run may choose the other anchor for the same id.
    return static_cast<int>(std::hash<std::wstring>{}(id) % kAnchors);
}

}  // namespace

// Builds the map afresh from the file at each call, so it shows what was really stored and not
// what an editor believes it wrote.
SettingSnapshot ReadSnapshot(const std::wstring& dataPath) {
    SettingSnapshot snapshot;
    // Settings without the edits' prefix are dropped here, so whatever else the file holds affects
    // neither the choice of edits nor the comparison.
    const auto add = [&snapshot](SettingKind kind, const std::wstring& id, std::wstring name, std::wstring detail) {
        if (OfTheEdits(id)) snapshot[{kind, id}] = {std::move(name), std::move(detail)};
    };
    std::vector<tesk::OwnerPtr<IProjectSettingMaterial>> materials;
    // Materials are listed by their own type; asking with kType would miss those Write creates.
    MepTabulaUtil::ReadMaterialList(dataPath, Ddt(), kMaterialType, kDiscipline, materials);
    for (const auto& m : materials) add(SettingKind::Material, m->GetId(), m->GetName(), L"");
    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> modules;
    MepTabulaUtil::ReadSizeModuleList(dataPath, Ddt(), kType, kDiscipline, modules);
    for (const auto& m : modules) {
        // Each size is followed by a space, the last one too, giving "250 " for one size. Write
        // builds its expected detail in the same form, and both must change together.
        std::wstring sizes;
        for (const auto& size : m->GetDuctSizeList())
            sizes += std::to_wstring(static_cast<long long>(size.Size)) + L" ";
        add(SettingKind::SizeModule, m->GetId(), m->GetName(), sizes);
    }
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>> groups;
    MepTabulaUtil::ReadMEPMaterialSerieGroupList(dataPath, Ddt(), kType, kDiscipline, groups);
    for (const auto& g : groups) add(SettingKind::SerieGroup, g->GetId(), g->GetName(), L"");
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series;
    MepTabulaUtil::ReadMEPMaterialSerieList(dataPath, Ddt(), L"", kType, kDiscipline, series);
    for (const auto& s : series) add(SettingKind::Serie, s->GetId(), s->GetName(), SerieDetail(*s));
    std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes;
    MepTabulaUtil::ReadSystemTypeList(dataPath, Ddt(), L"", kDiscipline, kType, systemTypes);
    for (const auto& s : systemTypes) add(SettingKind::SystemType, s->GetId(), s->GetName(), SystemTypeDetail(*s));
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate>> templates;
    MepTabulaUtil::ReadCircuitTemplateList(dataPath, Ddt(), templates);
    // The name is left empty, as Write leaves it for a template, so the wire count alone decides
    // whether two looks are equal.
    for (const auto& t : templates) add(SettingKind::CircuitTemplate, t->GetId(), L"", L"wires " + t->GetWireCount());
    return snapshot;
}

std::string Describe(const SettingKey& key) {
    return tesk::StringUtil::ToUtf8(std::wstring(KindWord(key.first)) + L" " + key.second);
}

// The order of the arguments matters: only the found name may carry added numbers. Expected "b 7"
// accepts "b 7(1)" and "b 7(1)(2)", but not "b 7 (1)", since the rest then begins with a space.
// The detail must match exactly.
bool SameLook(const SettingLook& expected, const SettingLook& found) {
    if (expected.detail != found.detail) return false;
    if (expected.name == found.name) return true;
    if (!found.name.starts_with(expected.name)) return false;
    // What follows the name: one or more "(N)".
    std::wstring rest = found.name.substr(expected.name.size());
    while (!rest.empty()) {
        const std::size_t close = rest.find(L')');
        // With "(12)(3)" the first bracket closes at 3, the digits at 1 and 2 are checked and four
        // characters are erased, leaving "(3)" for the next turn. A close below 2 means "()",
        // which has no number and is rejected.
        if (rest[0] != L'(' || close == std::wstring::npos || close < 2) return false;
        for (std::size_t k = 1; k < close; ++k) {
            if (!std::iswdigit(rest[k])) return false;
        }
        rest.erase(0, close + 1);
    }
    return true;
}

void EditHistory::Note(const std::string& dataset, const SettingKey& key, std::optional<SettingLook> look) {
    // A later action of the same dataset on the same key replaces its earlier word, while the
    // words of other datasets stay beside it. An empty look records a removal.
    m_words[key][dataset] = {std::move(look), ++m_order};
}

// Goes both ways: first each setting a dataset touched must end as some last word left it, then
// each setting in the final snapshot must have been touched at all. If a removed a setting and b
// renamed it, both its absence and b's look are accepted, but not a's earlier look.
std::vector<std::string> EditHistory::Lost(const SettingSnapshot& final) const {
    std::vector<std::string> lost;
    const auto text = [](const std::optional<SettingLook>& look) {
        return look ? "\"" + tesk::StringUtil::ToUtf8(look->name) + "\" " + tesk::StringUtil::ToUtf8(look->detail)
                    : std::string("removed");
    };
    for (const auto& [key, words] : m_words) {
        const auto held = final.find(key);
        const std::optional<SettingLook> found =
            held == final.end() ? std::nullopt : std::optional<SettingLook>(held->second);
        const auto matches = [&found](const LastWord& word) {
            // Presence is compared first, so both looks exist by the time they are dereferenced.
            // Two absent looks match: the setting was removed and is gone.
            return word.look.has_value() == found.has_value() && (!found || SameLook(*word.look, *found));
        };
        // A setting touched by one dataset has a single word here, so that word must hold without
        // a special case.
        if (std::any_of(words.begin(), words.end(), [&](const auto& word) { return matches(word.second); })) continue;
        std::string said;
        for (const auto& [dataset, word] : words) said += " " + dataset + ": " + text(word.look) + ";";
        lost.push_back(Describe(key) + " is " + text(found) + ", last words:" + said);
    }
    // The anchors pass this check because WriteAnchors stores them through Write, which notes them
    // like other edits.
    for (const auto& [key, look] : final) {
        if (!m_words.count(key)) lost.push_back(Describe(key) + " was written by no dataset");
    }
    return lost;
}

bool DatasetEditor::WriteAnchors() {
    bool written = true;
    // Groups and modules come before series, because Write reads both from the file when it
    // creates a serie and fails if either is missing.
    for (SettingKind kind : {SettingKind::SerieGroup, SettingKind::SizeModule, SettingKind::Serie}) {
        for (int i = 0; i < kAnchors; ++i) {
            const std::wstring id = AnchorId(kind, i);
            // Write stands before the && so that the remaining anchors are still attempted after
            // one has failed. The "100" becomes the size of a module and the maximum of a serie;
            // groups ignore it.
            written =
                Write(kind, id, L"anchor " + std::wstring(KindWord(kind)) + L" " + std::to_wstring(i), L"100", true) &&
                written;
        }
    }
    return written;
}

bool DatasetEditor::EditOnce(std::mt19937_64& rng) {
    // The 6 is the number of values in SettingKind and must follow it, or a new kind would never
    // be drawn.
    const auto kind = static_cast<SettingKind>(rng() % 6);
    const SettingSnapshot snapshot = ReadSnapshot(m_dataPath);
    std::vector<SettingKey> held;
    for (const auto& [key, look] : snapshot) {
        if (key.first == kind) held.push_back(key);
    }
    // Of the eight values 0 to 2 create, 3 and 4 edit the value, 5 and 6 rename, and 7 removes.
    // Materials and groups are renamed for 3 and 4 too, and templates have their value edited for
    // 5 and 6. With nothing of the kind in the file, every value creates.
    const int choice = static_cast<int>(rng() % 8);
    if (held.empty() || choice < 3) return Create(kind, snapshot, rng);
    const SettingKey& key = held[rng() % held.size()];
    // Removing an anchor would make later creations that refer to it fail. An anchor drawn with 7
    // goes on to Change and is renamed instead.
    if (choice == 7 && !IsAnchor(key)) return Remove(key);
    // Materials and groups have nothing but their name to edit, templates no name.
    const bool rename = kind == SettingKind::Material || kind == SettingKind::SerieGroup ||
                        (kind != SettingKind::CircuitTemplate && choice >= 5);
    return Change(key, rename, snapshot, rng);
}

std::wstring DatasetEditor::FreshName(SettingKind kind, const SettingSnapshot& held, std::mt19937_64& rng) {
    if (kind == SettingKind::CircuitTemplate) return L"";
    // Now and then a name another dataset may take as well: a merge numbers the local one.
    if (rng() % 4 == 0) {
        // There are three shared names for each kind, so datasets can hit on the same one before
        // they sync.
        const std::wstring shared = std::wstring(L"共用 ") + KindWord(kind) + L" " + std::to_wstring(rng() % 3);
        // Looks at this dataset's own file only, so the name stays unique within the file while
        // another dataset may hold it already. If it is taken, the name falls back to a numbered
        // one.
        const bool taken = std::any_of(held.begin(), held.end(), [&](const auto& setting) {
            return setting.first.first == kind && setting.second.name == shared;
        });
        if (!taken) return shared;
    }
    // The counter also numbers the ids in Create. With the counter at 4, dataset b creates
    // "cv-module-b-5" and a numbered name for it then uses 6.
    return tesk::StringUtil::FromUtf8(m_dataset) + L" " + std::to_wstring(++m_counter) + L" 名称";
}

// The dataset name in the id keeps datasets from creating the same setting. That needs distinct
// dataset names and one editor for each, since every editor counts from 0.
bool DatasetEditor::Create(SettingKind kind, const SettingSnapshot& held, std::mt19937_64& rng) {
    const std::wstring id =
        kPrefix + KindWord(kind) + L"-" + tesk::StringUtil::FromUtf8(m_dataset) + L"-" + std::to_wstring(++m_counter);
    // Set before the write, so the action is named even when it fails.
    m_lastAction = "create " + Describe({kind, id});
    // The value lies between 100 and 999.
    return Write(kind, id, FreshName(kind, held, rng), std::to_wstring(100 + rng() % 900), true);
}

// Changes either the name or the value. A rename passes no value, so Write keeps the stored one;
// an edit passes the held name again, which may be one that a merge has numbered. The key must be
// in held, as at() throws otherwise.
bool DatasetEditor::Change(const SettingKey& key, bool rename, const SettingSnapshot& held, std::mt19937_64& rng) {
    m_lastAction = (rename ? "rename " : "edit ") + Describe(key);
    if (rename) return Write(key.first, key.second, FreshName(key.first, held, rng), std::nullopt, false);
    return Write(key.first, key.second, held.at(key).name, std::to_wstring(100 + rng() % 900), false);
}

// Takes a new object from the factory or the stored one from the file, sets the name and value,
// and derives the expected look from the object before writing it. Changing the stored object
// keeps the fields that the edit does not touch. A missing setting or anchor returns false before
// anything is written or noted.
bool DatasetEditor::Write(SettingKind kind, const std::wstring& id, std::wstring name,
                          const std::optional<std::wstring>& value, bool created) {
    IDuvoDataSetFactory& factory = Factory();
    bool written = false;
    // The written look as the snapshot will read it back.
    SettingLook stored{name, L""};
    switch (kind) {
        case SettingKind::Material: {
            auto material = created ? factory.CreateMaterial() : ReadMaterial(m_dataPath, id);
            if (!material) return false;
            if (created) {
                Frame(*material, id, name);
                // Must follow Frame, which has just set the duct type.
                material->SetMEPType(kMaterialType);
            }
            material->SetName(name);
            written = MepTabulaUtil::WriteMaterial(m_dataPath, Ddt(), material.get());
            break;
        }
        case SettingKind::SizeModule: {
            auto module = created ? factory.CreateSizeModule() : ReadModule(m_dataPath, id);
            if (!module) return false;
            if (created) Frame(*module, id, name);
            module->SetName(name);
            if (value) {
                // Without clearing, an edit would add a second size instead of replacing the
                // first, as AddDuctSize adds to the list.
                module->ClearDuctSize();
                module->AddDuctSize({std::stof(*value), 0.5f});
            }
            // Taken from the module and not from value, so a rename expects the sizes already
            // stored.
            for (const auto& size : module->GetDuctSizeList())
                stored.detail += std::to_wstring(static_cast<long long>(size.Size)) + L" ";
            written = MepTabulaUtil::WriteSizeModule(m_dataPath, Ddt(), module.get());
            break;
        }
        case SettingKind::SerieGroup: {
            auto group = created ? factory.CreateMEPMaterialSerieGroup() : ReadGroup(m_dataPath, id);
            if (!group) return false;
            if (created) Frame(*group, id, name);
            group->SetName(name);
            written = MepTabulaUtil::WriteMEPMaterialSerieGroup(m_dataPath, Ddt(), group.get());
            break;
        }
        case SettingKind::Serie: {
            auto serie = created ? factory.CreateMEPMaterialSerie() : ReadSerie(m_dataPath, id);
            if (!serie) return false;
            if (created) {
                Frame(*serie, id, name);
                // The maximum sizes set by the edits start at 100, so they stay above this
                // minimum.
                serie->SetMinSize(15);
                // The anchors as this file holds them: the serie writer stores its group too.
                const int anchor = IsAnchor({kind, id}) ? id.back() - L'0' : AnchorFor(id);
                auto group = ReadGroup(m_dataPath, AnchorId(SettingKind::SerieGroup, anchor));
                auto module = ReadModule(m_dataPath, AnchorId(SettingKind::SizeModule, anchor));
                if (!group || !module) return false;
                serie->SetSerieGroup(std::move(group));
                serie->SetSizeModule(module);
            }
            serie->SetName(name);
            if (value) serie->SetMaxSize(std::stod(*value));
            // Read after the setters, so it holds the new maximum on an edit and the old one on a
            // rename, together with the references the serie has.
            stored.detail = SerieDetail(*serie);
            written = MepTabulaUtil::WriteMEPMaterialSerie(m_dataPath, Ddt(), serie.get());
            break;
        }
        case SettingKind::SystemType: {
            auto systemType = created ? factory.CreateSystemType() : ReadSystemType(m_dataPath, id);
            if (!systemType) return false;
            if (created) {
                Frame(*systemType, id, name);
                // The serie must already be in this dataset's file, either written there by
                // WriteAnchors or brought in by a sync.
                auto serie = ReadSerie(m_dataPath, AnchorId(SettingKind::Serie, AnchorFor(id)));
                if (!serie) return false;
                systemType->AddSystemMaterialSerie(serie);
            }
            systemType->SetName(name);
            if (value) {
                std::wstring code = *value;
                systemType->SetCode(code);
            }
            stored.detail = SystemTypeDetail(*systemType);
            written = MepTabulaUtil::WriteSystemType(m_dataPath, Ddt(), systemType.get());
            break;
        }
        case SettingKind::CircuitTemplate: {
            auto circuit = created ? factory.CreateCircuitTemplate() : ReadCircuitTemplate(m_dataPath, id);
            if (!circuit) return false;
            if (created) {
                std::wstring templateId = id;
                circuit->SetId(templateId);
            }
            if (value) circuit->SetWireCount(*value);
            // Replaces the whole look, name included, to match the nameless form in which the
            // snapshot lists templates.
            stored = {L"", L"wires " + circuit->GetWireCount()};
            written = MepTabulaUtil::WriteCircuitTemplateList(m_dataPath, Ddt(), {circuit.get()});
            // Templates go to the cloud at once: an edit of one another dataset
            // removed is refused there (the user is told), and the next download
            // takes the local one away. The local write is what counts here.
            const auto holds = [&] {
                // Reads the file again, because the failed result alone does not tell whether the
                // local part was done. The look must be exactly the expected one; an older wire
                // count still in the file means the write did fail.
                const SettingSnapshot now = ReadSnapshot(m_dataPath);
                const auto found = now.find({kind, id});
                return found != now.end() && found->second == stored;
            };
            if (!written && holds()) {
                m_lastAction += " (refused by the cloud)";
                written = true;
            }
            break;
        }
    }
    // A failed write leaves the dataset's previous word standing, so Lost does not expect a look
    // that was never stored.
    if (written) m_history.Note(m_dataset, {kind, id}, stored);
    return written;
}

// The delete calls take the setting itself, so it is read first. A setting that is not in the file
// gives false, and the && keeps a null pointer from reaching the delete call.
bool DatasetEditor::Remove(const SettingKey& key) {
    m_lastAction = "remove " + Describe(key);
    const std::wstring& id = key.second;
    bool removed = false;
    switch (key.first) {
        case SettingKind::Material: {
            auto material = ReadMaterial(m_dataPath, id);
            removed = material && MepTabulaUtil::DeleteMaterialList(m_dataPath, Ddt(), {material.get()});
            break;
        }
        case SettingKind::SizeModule: {
            auto module = ReadModule(m_dataPath, id);
            removed = module && MepTabulaUtil::DeleteSizeModuleList(m_dataPath, Ddt(), {module.get()});
            break;
        }
        case SettingKind::SerieGroup: {
            auto group = ReadGroup(m_dataPath, id);
            removed = group && MepTabulaUtil::DeleteMEPMaterialSerieGroupList(m_dataPath, Ddt(), {group.get()});
            break;
        }
        case SettingKind::Serie: {
            auto serie = ReadSerie(m_dataPath, id);
            removed = serie && MepTabulaUtil::DeleteMEPMaterialSerieList(m_dataPath, Ddt(), {serie.get()});
            break;
        }
        case SettingKind::SystemType: {
            auto systemType = ReadSystemType(m_dataPath, id);
            removed = systemType && MepTabulaUtil::DeleteSystemTypeList(m_dataPath, Ddt(), {systemType.get()});
            break;
        }
        case SettingKind::CircuitTemplate: {
            auto circuit = ReadCircuitTemplate(m_dataPath, id);
            removed = circuit && MepTabulaUtil::DeleteCircuitTemplateList(m_dataPath, Ddt(), {circuit.get()});
            // A removal the cloud already made elsewhere is refused there, but done here.
            if (!removed && circuit && !ReadSnapshot(m_dataPath).count(key)) {
                m_lastAction += " (refused by the cloud)";
                removed = true;
            }
            break;
        }
    }
    // The empty look makes Lost expect the setting to be absent, unless another dataset's last
    // word allows it to remain.
    if (removed) m_history.Note(m_dataset, key, std::nullopt);
    return removed;
}

}  // namespace duvo::test
