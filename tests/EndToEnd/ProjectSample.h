#pragma once
// A small project's settings of every kind the cloud holds, written by a host
// through the dataset's containers, with ids fixed so that both sides of a round
// can be checked by name.
#include <map>
#include <string>
#include <vector>

#include "DuvoCombinedProduct.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemType.h"

namespace duvo::test {

// The fitting components the sample's connection series use: id -> category code.
const std::map<std::wstring, std::wstring>& SampleFittingComponents();

// Every table and id of the sample in the cloud's own terms: table name (or
// "ConfigTree") -> sorted ids; with or without the circuit template and the
// combined products.
std::map<std::string, std::vector<std::string>> SampleCloudIds(bool withImmediateSettings);

// The combined products of the sample, per category code.
std::map<std::wstring, std::vector<DuvoCombinedProduct>> SampleCombinedProducts();

// Writes the settings of the sample that the change-status log keeps through the
// containers, then edits part of it: a rename, changed sizes, and a material
// created and deleted again.
void WriteLoggedSettings(IDuvoDataSetFactory& factory, IDuvoDataset& dataset);
// The circuit template and the combined products: they go to the cloud at once.
void WriteImmediateSettings(IDuvoDataSetFactory& factory, IDuvoDataset& dataset);

// The sample's setting of that id as written, under another id and name: an edit
// when the id stays, a new setting of the same table otherwise.
tesk::OwnerPtr<IProjectSettingSystemType> MakeSampleSystemType(IDuvoDataSetFactory& factory,
                                                               const std::wstring& sampleId, const std::wstring& id,
                                                               const std::wstring& name);
tesk::OwnerPtr<IProjectSettingSizeModule> MakeSampleSizeModule(IDuvoDataSetFactory& factory,
                                                               const std::wstring& sampleId, const std::wstring& id,
                                                               const std::wstring& name);
tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> MakeSampleSerieGroup(IDuvoDataSetFactory& factory,
                                                                          const std::wstring& sampleId,
                                                                          const std::wstring& id,
                                                                          const std::wstring& name);

inline constexpr wchar_t kPlumbingSystemTypeId[] = L"e2e-st-plumbing";
inline constexpr wchar_t kDuctSystemTypeId[] = L"e2e-st-duct";
inline constexpr wchar_t kChilledWaterSystemTypeId[] = L"e2e-st-chilled";

}  // namespace duvo::test
