/*
 * Reads and writes the list fields of a record, either as binary arrays of fixed-size items or as
 * float arrays. For a binary list, RecordListBuffer holds the zeroed bytes, Item gives a
 * bounds-checked writer over one item, and StoreRecordItemList hands the filled buffer to the
 * tabula. RecordItemReader takes the fields back out of one stored item. Storing an empty list
 * removes the field, and a list longer than MaxRecordListItems is cut.
 */
#include "RecordList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

static_assert(sizeof(float) == 4, "record floats are IEEE single precision");

// Writes the lowest byte first whatever the byte order of the machine: 0x12345678 becomes 78 56 34
// 12. Going byte by byte also allows unaligned offsets, such as the 32-bit value at offset 50 of a
// cable item.
void putLittleEndian(std::uint8_t* out, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getLittleEndian(const std::uint8_t* in, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

std::uint8_t* RecordItemWriter::At(std::size_t offset, std::size_t size) {
    // Comparing with the space left avoids offset + size, which could wrap around; the first test
    // keeps the subtraction from going below zero. In a 56-byte item, 2 bytes at offset 54 pass
    // and 4 bytes are refused.
    if (offset > m_item.size() || size > m_item.size() - offset) {
        // The refused write is skipped and the flag remembers it, so one check after all fields of
        // an item is enough.
        m_inBounds = false;
        return nullptr;
    }
    return m_item.data() + offset;
}

void RecordItemWriter::Int16(std::size_t offset, std::int16_t value) {
    if (auto* p = At(offset, 2)) putLittleEndian(p, static_cast<std::uint16_t>(value), 2);
}

void RecordItemWriter::Int32(std::size_t offset, std::int32_t value) {
    if (auto* p = At(offset, 4)) putLittleEndian(p, static_cast<std::uint32_t>(value), 4);
}

void RecordItemWriter::Float(std::size_t offset, float value) {
    if (auto* p = At(offset, 4)) putLittleEndian(p, std::bit_cast<std::uint32_t>(value), 4);
}

void RecordItemWriter::AnsiText(std::size_t offset, std::size_t size, const std::wstring& text) {
    if (size == 0) return;
    auto* p = At(offset, size);
    if (!p) return;
    // Clears the whole field first, so that the bytes behind a short text are zero and not left
    // over from earlier content.
    std::memset(p, 0, size);
    const int room = static_cast<int>(std::min<std::size_t>(size, 0x7FFFFFFF));
    WideToAnsi(text.c_str(), reinterpret_cast<char*>(p), room);
}

// Same bounds test as the writer's, but without a flag: a field outside the item simply reads as
// zero or as empty text.
const std::uint8_t* RecordItemReader::At(std::size_t offset, std::size_t size) const {
    if (offset > m_item.size() || size > m_item.size() - offset) return nullptr;
    return m_item.data() + offset;
}

std::int16_t RecordItemReader::Int16(std::size_t offset) const {
    const auto* p = At(offset, 2);
    return p ? static_cast<std::int16_t>(getLittleEndian(p, 2)) : std::int16_t{0};
}

std::int32_t RecordItemReader::Int32(std::size_t offset) const {
    const auto* p = At(offset, 4);
    return p ? static_cast<std::int32_t>(getLittleEndian(p, 4)) : 0;
}

float RecordItemReader::Float(std::size_t offset) const {
    const auto* p = At(offset, 4);
    return p ? std::bit_cast<float>(getLittleEndian(p, 4)) : 0.0f;
}

std::wstring RecordItemReader::AnsiText(std::size_t offset, std::size_t size) const {
    const auto* p = At(offset, size);
    if (!p) return {};
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, size));
    // A field filled to its last byte has no terminator; its full size is then the length, and the
    // read never runs into the next field.
    const std::size_t length = end ? static_cast<std::size_t>(end - p) : size;
    return tesk::StringUtil::FromAnsi(std::string(reinterpret_cast<const char*>(p), length));
}

// The capacity is capped at MaxRecordListItems, the same limit StoreRecordItemList puts on the
// count, so a longer list does not enlarge the buffer.
RecordListBuffer::RecordListBuffer(std::size_t itemSize, std::size_t capacity)
    : m_itemSize(itemSize), m_bytes(itemSize * std::min(capacity, static_cast<std::size_t>(MaxRecordListItems)), 0) {}

RecordItemWriter RecordListBuffer::Item(std::size_t index) {
    // An index past the end gets a writer over no bytes, which refuses the fields written to it.
    // The max avoids dividing by zero for an item size of 0, where the buffer is empty and every
    // index is out of range.
    if (index >= m_bytes.size() / std::max<std::size_t>(m_itemSize, 1)) return RecordItemWriter({});
    return RecordItemWriter(std::span<std::uint8_t>(m_bytes.data() + index * m_itemSize, m_itemSize));
}

// The count must not exceed the capacity the buffer was built with: it is only capped at
// MaxRecordListItems here, not compared with the bytes the buffer holds.
bool StoreRecordItemList(CTabula* tb, short fieldId, const RecordListBuffer& buffer, int count) {
    if (!tb) return false;
    if (count <= 0) return tb->removeAttribute(fieldId);
    count = std::min(count, MaxRecordListItems);
    // The item size is passed, not 0, so a definition that declares another size
    // is refused instead of reading past the buffer.
    return tb->setBinaryArray(fieldId, buffer.Data(), count, static_cast<int>(buffer.ItemSize()));
}

void WarnRecordListTruncated(const wchar_t* function, short fieldId, std::size_t itemCount) {
    TESK_DEBUG_WARN(function,
                    L"列表项数超过" + std::to_wstring(MaxRecordListItems) + L"，只写入前" +
                        std::to_wstring(MaxRecordListItems) + L"项: field " + std::to_wstring(fieldId) + L", " +
                        std::to_wstring(itemCount) + L"项",
                    L"duvo", L"2024-05-20");
}

void WarnRecordItemOutOfBounds(short fieldId) {
    TESK_DEBUG_WARN(L"duvo::WriteRecordItemList", L"列表项写入越界: field " + std::to_wstring(fieldId), L"duvo",
                    L"2024-05-20");
}

bool WriteRecordFloatList(CTabula* tb, short fieldId, const std::vector<float>& values) {
    if (!tb) return false;
    if (values.empty()) return tb->removeAttribute(fieldId);
    // The values pass through a fixed array of the maximum length, of which only the first count
    // entries are stored.
    std::array<float, MaxRecordListItems> buffer{};
    const std::size_t count = std::min(values.size(), buffer.size());
    std::copy_n(values.begin(), count, buffer.begin());
    // Cutting the list is only warned about; the result still tells just whether the shortened
    // list was stored.
    if (values.size() > buffer.size()) WarnRecordListTruncated(L"duvo::WriteRecordFloatList", fieldId, values.size());
    return tb->setFloatArray(fieldId, buffer.data(), static_cast<int>(count));
}

// Appends to out without clearing it, and leaves it unchanged when the result is Absent. A field
// that is present but has no values still gives Items.
RecordListRead ReadRecordFloatList(const CTabula* tb, short fieldId, std::vector<float>& out) {
    if (!tb) return RecordListRead::Absent;
    CFloatArray values;
    if (!tb->getFloatArray(fieldId, values)) return RecordListRead::Absent;
    for (int i = 0; i < values.length(); ++i) out.push_back(values.valueAt(i));
    return RecordListRead::Items;
}

}  // namespace duvo
