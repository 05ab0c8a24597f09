#pragma once
// Binary item lists and float arrays of the settings records. Every kind that
// stores a list describes one item with a RecordItemWriter / RecordItemReader
// pair of offsets and leaves buffer size, item cap, empty-list removal and
// counting to the functions below.
//
//   WriteRecordItemList(tb, 1614, 16, sizes, [](RecordItemWriter& w, const PipeSize& s) {
//       w.Float(0, s.DN); w.Float(4, s.OD); w.Float(8, s.ID); w.Float(12, s.Thickness);
//   });
//   ReadRecordItemList(tb, 1614, 16, [&](const RecordItemReader& r) { ... r.Float(0) ... });
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "Tabula.h"

namespace duvo {

// The most items one list or float array of a record holds.
inline constexpr int MaxRecordListItems = 300;

// Little-endian writes into one packed item. A write that would leave the item
// is dropped and marks the writer, so a wrong layout can never reach the next
// item or run off the buffer.
class RecordItemWriter {
public:
    explicit RecordItemWriter(std::span<std::uint8_t> item) noexcept : m_item(item) {}

    void Int16(std::size_t offset, std::int16_t value);
    void Int32(std::size_t offset, std::int32_t value);
    void Float(std::size_t offset, float value);
    // A fixed, NUL-padded ANSI text field of `size` bytes; always terminated.
    void AnsiText(std::size_t offset, std::size_t size, const std::wstring& text);

    bool InBounds() const noexcept { return m_inBounds; }

private:
    std::uint8_t* At(std::size_t offset, std::size_t size);

    std::span<std::uint8_t> m_item;
    bool m_inBounds = true;
};

// Little-endian reads from one packed item; reads outside the item give zero
// or an empty text.
class RecordItemReader {
public:
    explicit RecordItemReader(std::span<const std::uint8_t> item) noexcept : m_item(item) {}

    std::int16_t Int16(std::size_t offset) const;
    std::int32_t Int32(std::size_t offset) const;
    float Float(std::size_t offset) const;
    // The text of a fixed ANSI field up to its first NUL, never past the field.
    std::wstring AnsiText(std::size_t offset, std::size_t size) const;

private:
    const std::uint8_t* At(std::size_t offset, std::size_t size) const;

    std::span<const std::uint8_t> m_item;
};

// A zero-filled buffer of MaxRecordListItems items of one size.
class RecordListBuffer {
public:
    // Zero-filled room for capacity items (at most MaxRecordListItems): only the
    // items a list holds are stored, so the room past them is never needed.
    explicit RecordListBuffer(std::size_t itemSize, std::size_t capacity = MaxRecordListItems);

    std::size_t ItemSize() const noexcept { return m_itemSize; }
    RecordItemWriter Item(std::size_t index);
    const std::uint8_t* Data() const noexcept { return m_bytes.data(); }

private:
    std::size_t m_itemSize;
    std::vector<std::uint8_t> m_bytes;
};

// Stores the first `count` items of the buffer in the field, or removes the
// field when count is 0.
bool StoreRecordItemList(CTabula* tb, short fieldId, const RecordListBuffer& buffer, int count);

// Debug warnings of the list writers, shared so each kind reports alike.
void WarnRecordListTruncated(const wchar_t* function, short fieldId, std::size_t itemCount);
void WarnRecordItemOutOfBounds(short fieldId);

// Writes the items (any range) as the binary list field. An empty range removes
// the field; items after the first MaxRecordListItems are left out with a debug
// warning. encode(RecordItemWriter&, const Item&) fills one item.
template <class Items, class Encode>
bool WriteRecordItemList(CTabula* tb, short fieldId, std::size_t itemSize, const Items& items, Encode encode) {
    if (!tb || itemSize == 0) return false;
    RecordListBuffer buffer(itemSize, std::size(items));
    std::size_t total = 0;
    int count = 0;
    bool inBounds = true;
    for (const auto& item : items) {
        ++total;
        if (count >= MaxRecordListItems) continue;
        RecordItemWriter writer = buffer.Item(static_cast<std::size_t>(count));
        encode(writer, item);
        inBounds = inBounds && writer.InBounds();
        ++count;
    }
    if (total > static_cast<std::size_t>(MaxRecordListItems))
        WarnRecordListTruncated(L"duvo::WriteRecordItemList", fieldId, total);
    if (!inBounds) WarnRecordItemOutOfBounds(fieldId);
    return StoreRecordItemList(tb, fieldId, buffer, count);
}

enum class RecordListRead {
    Absent,   // the record has no such field: an empty list
    Items,    // the items were handed to the decoder
    NoBuffer  // the library gave a length but no bytes
};

// Hands every item of the binary list field to decode(const RecordItemReader&),
// in stored order. The count is the byte length divided by itemSize; a trailing
// partial item is dropped.
template <class Decode>
RecordListRead ReadRecordItemList(const CTabula* tb, short fieldId, std::size_t itemSize, Decode decode) {
    if (!tb || itemSize == 0) return RecordListRead::Absent;
    CByteBuffer bytes;
    if (!tb->getBinaryArray(fieldId, bytes)) return RecordListRead::Absent;
    const std::size_t length = bytes.dataLen() > 0 ? static_cast<std::size_t>(bytes.dataLen()) : 0;
    if (length > 0 && !bytes.data()) return RecordListRead::NoBuffer;
    const std::size_t count = length / itemSize;
    for (std::size_t i = 0; i < count; ++i) {
        decode(RecordItemReader(std::span<const std::uint8_t>(bytes.data() + i * itemSize, itemSize)));
    }
    return RecordListRead::Items;
}

// Float arrays follow the same rules: empty removes the field, the first
// MaxRecordListItems values are kept.
bool WriteRecordFloatList(CTabula* tb, short fieldId, const std::vector<float>& values);
// Appends the stored values to out; an absent field appends nothing.
RecordListRead ReadRecordFloatList(const CTabula* tb, short fieldId, std::vector<float>& out);

}  // namespace duvo
