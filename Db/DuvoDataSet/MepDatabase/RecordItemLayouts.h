#pragma once
// The packed items of the settings records' binary lists, in one place: the
// record kinds and the cloud appliers both write them through these layouts, so
// a setting that comes down from the cloud holds the bytes a local write gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ProjectSettingSizeRecords.h"
#include "RecordList.h"
#include "Tabula.h"

namespace duvo {

// 16 bytes on "PSI" 1614 (pipes and conduits): DN, OD, ID, Thickness as f32.
struct PipeSizeRecordItem {
    static constexpr short kField = 1614;
    static constexpr std::size_t kSize = 16;
    static void Encode(RecordItemWriter& writer, const ProjectSettingPipeSize& size);
    static ProjectSettingPipeSize Decode(const RecordItemReader& reader);
};

// 8 bytes on "PSI" 1615 (ducts): Size, Thickness as f32.
struct DuctSizeRecordItem {
    static constexpr short kField = 1615;
    static constexpr std::size_t kSize = 8;
    static void Encode(RecordItemWriter& writer, const ProjectSettingDuctSize& size);
    static ProjectSettingDuctSize Decode(const RecordItemReader& reader);
};

// 56 bytes on "PSI" 1616 (cables): area as 50 bytes of ANSI text, current i32,
// temperature i16 (the low 16 bits).
struct CableSpecRecordItem {
    static constexpr short kField = 1616;
    static constexpr std::size_t kSize = 56;
    static constexpr std::size_t kAreaSize = 50;
    static void Encode(RecordItemWriter& writer, const ProjectSettingCableSpec& spec);
    static ProjectSettingCableSpec Decode(const RecordItemReader& reader);
};

// Cable-tray sizes: a float array on "PSI" 1302, the sizes only.
inline constexpr short kCableTraySizesField = 1302;

// 106 bytes on "COS" 1611: one fitting of a connection serie.
struct FittingRecordItem {
    static constexpr short kField = 1611;
    static constexpr std::size_t kSize = 106;
    static constexpr std::size_t kCategoryCodeOffset = 0;
    static constexpr std::size_t kCategoryCodeSize = 50;
    static constexpr std::size_t kPartTypeOffset = 50;
    static constexpr std::size_t kRuleGroupOffset = 54;
    static constexpr std::size_t kComponentIdOffset = 58;
    static constexpr std::size_t kComponentIdSize = 40;
    static constexpr std::size_t kMinOffset = 98;
    static constexpr std::size_t kMaxOffset = 102;

    std::wstring categoryCode;
    std::int32_t partType = 0;
    std::int32_t ruleGroup = 0;
    std::wstring componentId;
    float min = 0.0f;
    float max = 0.0f;

    // Whether both texts fit their fields with the terminator. A cut text would
    // no longer find its component, so such a fitting is left out, never cut.
    bool TextsFit() const;
    static bool ComponentIdFits(const std::wstring& componentId);

    static void Encode(RecordItemWriter& writer, const FittingRecordItem& item);
    static FittingRecordItem Decode(const RecordItemReader& reader);
};

// Writes the values as the layout's list field (empty removes it; items past
// MaxRecordListItems are left out with a warning).
template <class Layout, class Value>
bool WriteRecordItems(CTabula* tb, const std::vector<Value>& values) {
    return WriteRecordItemList(tb, Layout::kField, Layout::kSize, values,
                               [](RecordItemWriter& writer, const Value& value) { Layout::Encode(writer, value); });
}

// Appends the stored items of the layout's list field to out.
template <class Layout, class Value>
RecordListRead ReadRecordItems(const CTabula* tb, std::vector<Value>& out) {
    return ReadRecordItemList(tb, Layout::kField, Layout::kSize,
                              [&out](const RecordItemReader& reader) { out.push_back(Layout::Decode(reader)); });
}

}  // namespace duvo
