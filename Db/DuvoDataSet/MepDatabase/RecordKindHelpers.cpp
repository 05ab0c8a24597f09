/*
 * Holds the shared steps of the record kinds: warn, open a session, make a record current and read
 * its create time. A caller opens the session first and checks that it is not empty, then
 * positions a record, because ReadRecordCreateTime reads whichever record is current.
 */
#include "RecordKindHelpers.h"

#include <cmath>

#include "tesk/DebugMessageMgr.h"

namespace duvo {

void WarnRecordStore(const wchar_t* function, const std::wstring& message, const wchar_t* date) {
    TESK_DEBUG_WARN(function, message, L"duvo", date);
}

TabulaSession OpenRecordSession(const wchar_t* function, const std::wstring& dataPath, const std::wstring& ddtPath,
                                bool forUpdate, bool create, const wchar_t* date) {
    bool noConnection = false;
    TabulaSession session = MepTabulaUtil::OpenTabulaSession(dataPath, ddtPath, forUpdate, create, &noConnection);
    if (noConnection) WarnRecordStore(function, L"tb为空", date);
    return session;
}

bool PositionRecord(CTabula* tb, const char* classCode, const std::wstring& id, bool& created) {
    // The library looks the id up before it creates, so trying the creation first
    // finds a new record with one look-up instead of two.
    created = tb->createRec(classCode, id);
    // A refused creation is not yet an error, as the record may exist; only when the fetch fails
    // too is the result false.
    return created || tb->fetchEqualRec(classCode, id);
}

bool PositionRecord(CTabula* tb, const char* classCode, const std::wstring& id) {
    bool created = false;
    return PositionRecord(tb, classCode, id, created);
}

bool CreateTimeFromDouble(double stored, std::int64_t& out) {
    // NaN compares false with both limits below, so it would otherwise reach the cast.
    if (std::isnan(stored)) return false;
    const double truncated = std::trunc(stored);
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // The cast is undefined outside the 64-bit range. The upper test uses >= because the largest
    // integer is 2^63 - 1, while -2^63 itself still fits.
    if (truncated >= kLimit || truncated < -kLimit) return false;
    out = static_cast<std::int64_t>(truncated);
    return true;
}

bool ReadRecordCreateTime(const CTabula* tb, short fieldId, std::int64_t& out) {
    double stored = 0.0;
    return tb->getDouble(fieldId, stored) && CreateTimeFromDouble(stored, out);
}

}  // namespace duvo
