// Typed fields of the current record.

#include <cstring>
#include <cwchar>
#include <limits>

#include "TabulaSession.h"

// --- typed fields -------------------------------------------------------------------

bool CTabula::getByte(short fieldId, unsigned char& value) const {
    // field() returns a reference only when a record is current and the field is declared, stored
    // and of this type. Otherwise it has set the error code, and value keeps what the caller had
    // in it.
    const FieldRef* f = m_impl->field(fieldId, FieldType::Byte);
    if (!f) return false;
    value = static_cast<unsigned char>(m_impl->bytes(f)[0]);
    return true;
}

bool CTabula::getByte(short fieldId, char& value) const {
    unsigned char v = 0;
    if (!getByte(fieldId, v)) return false;
    // Where char is signed, a stored 0xFF comes back as -1.
    value = static_cast<char>(v);
    return true;
}

bool CTabula::setByte(short fieldId, unsigned char value) {
    // Like the other setters, this changes only the record in memory and marks it dirty.
    // flushPending or writeCurrent sends it to the database later.
    return m_impl->setUnsigned<std::uint8_t>(fieldId, FieldType::Byte, value);
}

bool CTabula::getShort(short fieldId, short& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Short);
    if (!f) return false;
    // The cast restores the sign: -2 is stored as FE FF, read as 0xFFFE and becomes -2 again.
    value = static_cast<short>(getU16(m_impl->bytes(f)));
    return true;
}

bool CTabula::setShort(short fieldId, short value) {
    return m_impl->setUnsigned<std::uint16_t>(fieldId, FieldType::Short, static_cast<std::uint16_t>(value));
}

bool CTabula::getLong(short fieldId, int& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Long);
    if (!f) return false;
    value = static_cast<std::int32_t>(getU32(m_impl->bytes(f)));
    return true;
}

bool CTabula::getLong(short fieldId, long& value) const {
    // The stored value has 32 bits whatever the width of long, so it is read through the int form
    // and widened with its sign.
    int v = 0;
    if (!getLong(fieldId, v)) return false;
    value = v;
    return true;
}

bool CTabula::setLong(short fieldId, long value) {
    // Where long has 64 bits, a value such as 2147483648 would lose its upper bits in the cast
    // below. It is refused before the field is looked up, so the record stays unchanged and this
    // error comes first even for an undeclared field.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return m_impl->fail(TB_ERR_INVALID_ARGUMENT);
    }
    return m_impl->setUnsigned<std::uint32_t>(fieldId, FieldType::Long,
                                              static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

bool CTabula::getFloat(short fieldId, float& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Float);
    if (!f) return false;
    const std::uint32_t bits = getU32(m_impl->bytes(f));
    // The bit pattern is copied, not converted, so NaNs and signed zeros survive. memcpy does this
    // without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool CTabula::setFloat(short fieldId, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Stored low byte first: 1.0f has the bits 0x3F800000 and becomes 00 00 80 3F.
    return m_impl->setUnsigned<std::uint32_t>(fieldId, FieldType::Float, bits);
}

bool CTabula::getDouble(short fieldId, double& value) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Double);
    if (!f) return false;
    const std::uint64_t bits = getU64(m_impl->bytes(f));
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool CTabula::setDouble(short fieldId, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return m_impl->setUnsigned<std::uint64_t>(fieldId, FieldType::Double, bits);
}

bool CTabula::getWsz(short fieldId, std::wstring& value, int /*n*/) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Text);
    if (!f) return false;
    // The whole text is returned whatever length the caller passes. The stored length bounds it,
    // not a terminator, so embedded zero characters come back too.
    value = fromUtf8(m_impl->bytes(f), f->len);
    return true;
}

bool CTabula::getWsz(short fieldId, CWsz& value, int n) const {
    std::wstring text;
    if (!getWsz(fieldId, text, n)) return false;
    value = CWsz(std::move(text));
    return true;
}

bool CTabula::setWsz(short fieldId, const wchar_t* text, int length) {
    // A null pointer stores an empty text. The field then exists with length 0, which differs from
    // removing it with removeAttribute.
    if (!text) return setWsz(fieldId, std::wstring(), -1);
    std::size_t n = 0;
    // A negative length means up to the terminator. Otherwise the text ends at length or at the
    // first zero, whichever comes first: "abc" with length 2 stores "ab", with length 10 "abc".
    // The length is tested before the character is read, so a full buffer needs no terminator.
    if (length < 0) {
        n = std::wcslen(text);
    } else {
        while (n < static_cast<std::size_t>(length) && text[n] != L'\0') ++n;
    }
    return m_impl->setText(fieldId, text, n);
}

bool CTabula::setWsz(short fieldId, const std::wstring& text, int length) {
    // Unlike the pointer form, this one keeps embedded zero characters. The length counts wchar_t
    // units, not UTF-8 bytes, and is cut to the size of the text.
    const std::size_t n = length < 0 ? text.size() : std::min(text.size(), static_cast<std::size_t>(length));
    return m_impl->setText(fieldId, text.data(), n);
}

bool CTabula::setWsz(short fieldId, const CWsz& text, int length) {
    return setWsz(fieldId, text.str(), length);
}

bool CTabula::getWszArray(short fieldId, CWszArray& values, int /*maxItems*/, int /*maxLength*/) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::TextArray);
    if (!f) return false;
    const char* p = m_impl->bytes(f);
    const std::size_t n = f->len;
    // Items are collected here and moved to values at the end, so a failed lookup leaves the
    // caller's array as it was.
    CWszArray out;
    std::uint32_t count = getU32(p);
    std::size_t at = 4;
    // The stored count is not relied on alone: the loop also ends when fewer than four bytes
    // remain for the next length. The items read up to then are returned as a success.
    while (count-- > 0 && n - at >= 4) {
        const std::uint32_t len = getU32(p + at);
        at += 4;
        // Comparing with the remaining bytes avoids the sum at + len, which could wrap where
        // size_t has 32 bits.
        if (n - at < len) break;
        out.append(fromUtf8(p + at, len));
        at += len;
    }
    values = std::move(out);
    return true;
}

bool CTabula::setWszArray(short fieldId, const CWszArray& values, int /*n*/) {
    std::string b;
    // The value is the item count, then a byte length and the UTF-8 bytes for each item. {"a",
    // "bc"} takes 4 + (4 + 1) + (4 + 2) = 15 bytes. An empty array still stores its count, so it
    // differs from an absent field.
    putU32(b, static_cast<std::uint32_t>(values.length()));
    for (const std::wstring& s : values.items()) {
        const std::string u = toUtf8(s);
        putU32(b, static_cast<std::uint32_t>(u.size()));
        b += u;
    }
    char* p = m_impl->room(fieldId, FieldType::TextArray, b.size());
    if (!p) return false;
    std::memcpy(p, b.data(), b.size());
    return true;
}

bool CTabula::getBinaryArray(short fieldId, CByteBuffer& items, int& count) const {
    const FieldDef* d = nullptr;
    const FieldRef* f = m_impl->field(fieldId, FieldType::Items, &d);
    if (!f) return false;
    // The first four bytes hold the item size, which field() has already compared with the
    // declared one. A 20-byte value with items of 8 bytes gives 16 bytes of data and a count of 2.
    const std::size_t bytes = f->len - 4;
    items.setData(m_impl->bytes(f) + 4, bytes);
    count = static_cast<int>(bytes / d->size);
    return true;
}

bool CTabula::getBinaryArray(short fieldId, CByteBuffer& items, long& count) const {
    int n = 0;
    if (!getBinaryArray(fieldId, items, n)) return false;
    count = n;
    return true;
}

bool CTabula::getBinaryArray(short fieldId, CByteBuffer& items) const {
    int n = 0;
    return getBinaryArray(fieldId, items, n);
}

bool CTabula::setBinaryArray(short fieldId, const void* items, int count, int itemSize) {
    Impl& m = *m_impl;
    const FieldDef* d = m.declared(fieldId, FieldType::Items);
    if (!d) return false;
    // An itemSize of 0 means the declared size. All arguments are checked before room(), because
    // room() already alters the field and marks the record dirty.
    if (itemSize != 0 && static_cast<std::uint32_t>(itemSize) != d->size) return m.fail(TB_ERR_WRONG_TYPE);
    if (count < 0 || (count > 0 && !items)) return m.fail(TB_ERR_INVALID_ARGUMENT);
    const std::size_t bytes = static_cast<std::size_t>(count) * d->size;
    // With the four header bytes the value stays within a signed 32-bit length: 0x7FFFFFF0 + 4 =
    // 0x7FFFFFF4.
    if (bytes > 0x7FFFFFF0u) return m.fail(TB_ERR_INVALID_ARGUMENT);
    char* p = m.room(fieldId, FieldType::Items, 4 + bytes);
    if (!p) return false;
    // The header is written low byte first, an item size of 12 as 0C 00 00 00. field() refuses the
    // value later if this differs from the declared size.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((d->size >> (8 * i)) & 0xFF);
    if (bytes) std::memcpy(p + 4, items, bytes);
    return true;
}

bool CTabula::setBinaryArray(short fieldId, const CByteBuffer& items, int count, int itemSize) {
    Impl& m = *m_impl;
    const FieldDef* d = m.declared(fieldId, FieldType::Items);
    if (!d) return false;
    // The buffer must hold count whole items of the declared size: 3 items of 8 bytes need 24. The
    // pointer form cannot check this, as it does not know how long its source is.
    if (count < 0 || static_cast<std::size_t>(count) * d->size > static_cast<std::size_t>(items.dataLen())) {
        return m.fail(TB_ERR_INVALID_ARGUMENT);
    }
    return setBinaryArray(fieldId, items.data(), count, itemSize);
}

int CTabula::getItemSize(short fieldId) const {
    const Impl& m = *m_impl;
    // Answers from the definition, so the field need not be stored. 0 stands for no current
    // record, an undeclared field or another type, and the error code is left alone.
    if (!m.cur) return 0;
    const FieldDef* d = m.cls->find(static_cast<std::uint16_t>(fieldId));
    if (!d || (d->type != FieldType::Items && d->type != FieldType::Block)) return 0;
    return static_cast<int>(d->size);
}

bool CTabula::getBinary(short fieldId, void* block, int size) const {
    Impl& m = *m_impl;
    const FieldDef* d = nullptr;
    const FieldRef* f = m.field(fieldId, FieldType::Block, &d);
    if (!f) return false;
    // A size of 0 skips the comparison; the caller's block must then have room for the declared
    // size. The copy stays inside the stored value because field() has checked that its length
    // equals that size.
    if (!block || (size != 0 && static_cast<std::uint32_t>(size) != d->size)) return m.fail(TB_ERR_INVALID_ARGUMENT);
    std::memcpy(block, m.bytes(f), d->size);
    return true;
}

bool CTabula::getBinary(short fieldId, CByteBuffer& block) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::Block);
    if (!f) return false;
    block.setData(m_impl->bytes(f), f->len);
    return true;
}

bool CTabula::setBinary(short fieldId, const void* block, int size) {
    Impl& m = *m_impl;
    const FieldDef* d = m.declared(fieldId, FieldType::Block);
    if (!d) return false;
    if (!block || (size != 0 && static_cast<std::uint32_t>(size) != d->size)) return m.fail(TB_ERR_INVALID_ARGUMENT);
    char* p = m.room(fieldId, FieldType::Block, d->size);
    if (!p) return false;
    std::memcpy(p, block, d->size);
    return true;
}

bool CTabula::getFloatArray(short fieldId, CFloatArray& values) const {
    const FieldRef* f = m_impl->field(fieldId, FieldType::FloatArray);
    if (!f) return false;
    // Four bytes make one float; a remainder of one to three bytes is dropped by the division.
    const std::size_t n = f->len / 4;
    const char* p = m_impl->bytes(f);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bits = getU32(p + 4 * i);
        std::memcpy(&v[i], &bits, sizeof bits);
    }
    values = CFloatArray(v.data(), static_cast<int>(n));
    return true;
}

bool CTabula::setFloatArray(short fieldId, const float* values, int count) {
    Impl& m = *m_impl;
    const FieldDef* d = m.declared(fieldId, FieldType::FloatArray);
    if (!d) return false;
    // The upper limit matches the one for binary arrays: 0x1FFFFFFC * 4 = 0x7FFFFFF0 bytes.
    if (count < 0 || (count > 0 && !values) || count > 0x1FFFFFFC) return m.fail(TB_ERR_INVALID_ARGUMENT);
    char* p = m.room(fieldId, FieldType::FloatArray, static_cast<std::size_t>(count) * 4);
    if (!p) return false;
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int k = 0; k < 4; ++k) p[4 * i + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
    }
    return true;
}

bool CTabula::setFloatArray(short fieldId, const CFloatArray& values) {
    return setFloatArray(fieldId, values.data(), values.length());
}

bool CTabula::removeAttribute(short fieldId) {
    Impl& m = *m_impl;
    if (!m.conn) return m.fail(TB_ERR_NOT_OPEN);
    if (!m.cur) return m.fail(TB_ERR_NO_CURRENT_RECORD);
    const FieldDef* d = m.cls->find(static_cast<std::uint16_t>(fieldId));
    if (!d) return m.fail(TB_ERR_UNDECLARED_FIELD);
    // Only a field that was really stored makes the record dirty; removing an absent one succeeds
    // without a later write. The id is noted so that writeCurrent can carry the removal into a row
    // changed meanwhile.
    if (m.fields.erase(d->id)) m.markChanged(d->id);
    return m.ok();
}

bool CTabula::hasField(short fieldId) const {
    const Impl& m = *m_impl;
    // A negative id is refused because the cast would turn -1 into 65535. Only presence is tested,
    // not declaration or type, so a getter can still fail after true, and the error code stays as
    // it was.
    if (!m.cur || fieldId < 0) return false;
    return m.fields.find(static_cast<std::uint16_t>(fieldId)) != nullptr;
}
