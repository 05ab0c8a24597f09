#pragma once
// The settings of a project of N settings, shaped like a real one: blocks of ten,
// each a pipe size module (with its material and 20 sizes), a cable size module
// (12 cable-spec entries), five plumbing pipe series (each with the pipe module,
// a connection serie of six fittings and the block's serie group) and three system
// types (two plumbing pipe systems of three series each, one electrical system
// with the cable module as its cable-spec type).
//
// The fittings' categories are not in the host's category data, so every reader
// (the plain ones too, by the same rules) keeps the fittings out: the component
// database's cost is not the record store's.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "IDuvoDataSetFactory.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"
#include "tesk/OwnerPtr.h"

namespace duvo::bench {

constexpr int kSettingsPerBlock = 10;
constexpr int kPipeSizesPerModule = 20;
constexpr int kCableSpecsPerModule = 12;
constexpr int kSeriesPerBlock = 5;
constexpr int kFittingsPerSerie = 6;
constexpr int kSeriesPerSystemType = 3;
constexpr int kPipeSystemTypesPerBlock = 2;

struct Project {
    std::vector<tesk::OwnerPtr<IProjectSettingSizeModule>> sizeModules;
    std::vector<tesk::OwnerPtr<IProjectSettingMEPMaterialSerie>> series;
    std::vector<tesk::OwnerPtr<IProjectSettingSystemType>> systemTypes;

    int Settings() const { return static_cast<int>(sizeModules.size() + series.size() + systemTypes.size()); }
};

// The project of about n settings (whole blocks), made once per n.
const Project& ProjectOf(int n);
// The same project, made afresh.
Project MakeProject(int n);

// What a reader of the plumbing pipe system types builds, summed up, so that two
// readers can be checked against each other.
struct CollectedShape {
    std::size_t systemTypes = 0;
    std::size_t series = 0;
    std::size_t pipeSizes = 0;
    std::size_t parts = 0;  // size modules, materials, connection series and groups
    std::size_t textUnits = 0;

    bool operator==(const CollectedShape&) const = default;
};
CollectedShape ShapeOf(const std::vector<const IProjectSettingSystemType*>& systemTypes);

// A copy that keeps the original's id (Clone() gives a fresh one).
template <class T>
tesk::OwnerPtr<T> SameIdCopy(const T& original) {
    tesk::OwnerPtr<T> copy = original.Clone();
    std::wstring id = original.GetId();
    copy->SetId(id);
    return copy;
}

// Writes the project through the record store's writers, every setting with its
// change-status note, in one session per file.
void StoreWrite(const Project& project, const std::filesystem::path& data, const std::filesystem::path& log);

IDuvoDataSetFactory& Factory();
std::filesystem::path WorkDir();  // removed by RemoveWorkDir at the end
void RemoveWorkDir();
std::wstring Wide(const std::filesystem::path& path);
// Removes a record or SQLite file with its journal.
void RemoveDbFile(const std::filesystem::path& file);

// --- plain SQLite with the same rows ----------------------------------------------
// Writes the project's rows, one transaction per file: the settings and, beside
// them, one status row per setting.
void PlainWrite(const Project& project, const std::filesystem::path& file, const std::filesystem::path& statusFile);
// Builds the plumbing pipe system types with their series and parts from the rows;
// fittings get their components from the component database, as the store's do.
void PlainCollect(const std::filesystem::path& file, const std::wstring& componentDbPath,
                  std::vector<tesk::OwnerPtr<IProjectSettingSystemType>>& out);
// The same statements with the values decoded into locals only.
long long PlainRowsOnly(const std::filesystem::path& file);

}  // namespace duvo::bench
