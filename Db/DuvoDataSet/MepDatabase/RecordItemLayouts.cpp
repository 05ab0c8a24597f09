/*
 * Converts pipe, duct and cable sizes and connection fittings to fixed-size binary list items and
 * back. WriteRecordItems calls a layout's Encode for an item and ReadRecordItems calls its Decode,
 * so both must use the same offsets and widths. Changing an offset makes items that are already
 * stored decode wrongly.
 */
#include "RecordItemLayouts.h"

#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// One byte of every text field is its terminator.
bool fitsItemText(const std::wstring& text, std::size_t fieldSize) {
    // Counts bytes after the conversion, not characters, since one character can take two ANSI
    // bytes. In the 40-byte component id, 39 bytes fit and 40 do not.
    return tesk::StringUtil::ToAnsi(text).size() < fieldSize;
}

}  // namespace

void PipeSizeRecordItem::Encode(RecordItemWriter& writer, const ProjectSettingPipeSize& size) {
    writer.Float(0, size.DN);
    writer.Float(4, size.OD);
    writer.Float(8, size.ID);
    writer.Float(12, size.Thickness);
}

ProjectSettingPipeSize PipeSizeRecordItem::Decode(const RecordItemReader& reader) {
    ProjectSettingPipeSize size;
    size.DN = reader.Float(0);
    size.OD = reader.Float(4);
    size.ID = reader.Float(8);
    size.Thickness = reader.Float(12);
    return size;
}

void DuctSizeRecordItem::Encode(RecordItemWriter& writer, const ProjectSettingDuctSize& size) {
    writer.Float(0, size.Size);
    writer.Float(4, size.Thickness);
}

ProjectSettingDuctSize DuctSizeRecordItem::Decode(const RecordItemReader& reader) {
    ProjectSettingDuctSize size;
    size.Size = reader.Float(0);
    size.Thickness = reader.Float(4);
    return size;
}

void CableSpecRecordItem::Encode(RecordItemWriter& writer, const ProjectSettingCableSpec& spec) {
    writer.AnsiText(0, kAreaSize, spec.area);
    writer.Int32(50, spec.current);
    // The cast wraps a value outside the 16-bit range: 70000 is stored as 4464.
    writer.Int16(54, static_cast<std::int16_t>(spec.temperature));
}

ProjectSettingCableSpec CableSpecRecordItem::Decode(const RecordItemReader& reader) {
    ProjectSettingCableSpec spec;
    spec.area = reader.AnsiText(0, kAreaSize);
    spec.current = reader.Int32(50);
    spec.temperature = reader.Int16(54);
    return spec;
}

// Encode does not check the lengths itself, so this has to be asked before an item is written.
bool FittingRecordItem::TextsFit() const {
    return fitsItemText(categoryCode, kCategoryCodeSize) && ComponentIdFits(componentId);
}

bool FittingRecordItem::ComponentIdFits(const std::wstring& componentId) {
    return fitsItemText(componentId, kComponentIdSize);
}

// The fields lie end to end without padding: 0+50, 50+4, 54+4, 58+40, 98+4 and 102+4 give the 106
// bytes of kSize. A new field needs a larger kSize, or the writer refuses it as out of bounds.
void FittingRecordItem::Encode(RecordItemWriter& writer, const FittingRecordItem& item) {
    writer.AnsiText(kCategoryCodeOffset, kCategoryCodeSize, item.categoryCode);
    writer.Int32(kPartTypeOffset, item.partType);
    writer.Int32(kRuleGroupOffset, item.ruleGroup);
    writer.AnsiText(kComponentIdOffset, kComponentIdSize, item.componentId);
    writer.Float(kMinOffset, item.min);
    writer.Float(kMaxOffset, item.max);
}

FittingRecordItem FittingRecordItem::Decode(const RecordItemReader& reader) {
    FittingRecordItem item;
    item.categoryCode = reader.AnsiText(kCategoryCodeOffset, kCategoryCodeSize);
    item.partType = reader.Int32(kPartTypeOffset);
    item.ruleGroup = reader.Int32(kRuleGroupOffset);
    item.componentId = reader.AnsiText(kComponentIdOffset, kComponentIdSize);
    item.min = reader.Float(kMinOffset);
    item.max = reader.Float(kMaxOffset);
    return item;
}

}  // namespace duvo
