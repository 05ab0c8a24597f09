/*
 * Converts text and time for record fields and opens the connections that record operations work
 * on. A guarded open makes a connection, runs one open step on it and hands it to a TabulaSession
 * only if that step succeeded. The locked and the unlocked variant share this path and differ only
 * in the step they pass in.
 */
#include "MepTabulaUtil.h"

#include <cstring>
#include <ctime>
#include <cwchar>
#include <functional>
#include <new>

#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {

char* WideToAnsi(const wchar_t* text, char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    const std::wstring wide = text ? std::wstring(text) : std::wstring();
    // One byte is kept for the terminator, so size 1 gives room 0 and an empty string.
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    std::string ansi = tesk::StringUtil::ToAnsi(wide);
    if (ansi.size() > room) {
        // Cut between characters, never inside a multi-byte one, so the field
        // always reads back as valid text.
        std::string cut;
        // Converts one character at a time and stops at the first that does not fit, so the result
        // stays a prefix. With room 7 and three-byte characters, two are kept (6 bytes), as a
        // third would need 9.
        for (wchar_t c : wide) {
            std::string one = tesk::StringUtil::ToAnsi(std::wstring(1, c));
            if (cut.size() + one.size() > room) break;
            cut += one;
        }
        ansi = std::move(cut);
        TESK_DEBUG_WARN(L"duvo::WideToAnsi", L"文本超出字段长度，已截断: " + wide, L"duvo", L"2024-05-20");
    }
    std::memcpy(buffer, ansi.data(), ansi.size());
    buffer[ansi.size()] = '\0';
    return buffer;
}

std::wstring FormatRecordTimeText(int year, int month, int day, int hour, int minute, int second) {
    wchar_t text[64];
    int n = std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%04d/%02d/%02d %02d:%02d:%02d", year, month, day,
                          hour, minute, second);
    // swprintf answers a negative number when it fails or the text does not fit, which becomes an
    // empty string here.
    return n > 0 ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

std::wstring GetCurrentTimeText(int& year, int& month, int& day, int& hour, int& minute, int& second) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 become 2024 and 5.
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
    return FormatRecordTimeText(year, month, day, hour, minute, second);
}

MepTabulaUtil& MepTabulaUtil::Get() {
    static MepTabulaUtil instance;
    return instance;
}

tesk::OwnerPtr<CTabula> MepTabulaUtil::NewTabula() {
    // With nothrow, a failed allocation gives a null pointer that callers must test.
    return tesk::OwnerPtr<CTabula>(new (std::nothrow) CTabula());
}

bool MepTabulaUtil::OpenTabulaSession(std::wstring dataPath, std::wstring ddtPath, CTabula* tb, bool forUpdate,
                                      bool create) {
    if (dataPath.empty() || ddtPath.empty() || !tb) return false;
    if (!tb->openDatabase(ddtPath, dataPath, create)) {
        (void)tb->getLastError();
        return false;
    }
    const bool locked = forUpdate ? tb->lockForUpdate() : tb->lockForRead();
    if (!locked) {
        tb->closeDatabase();
        return false;
    }
    return true;
}

namespace {

// noConnection is set before open runs, so an empty session with noConnection false means the open
// step failed.
TabulaSession OpenGuarded(bool* noConnection, const std::function<bool(CTabula*)>& open) {
    tesk::OwnerPtr<CTabula> tb = MepTabulaUtil::NewTabula();
    if (noConnection) *noConnection = !tb;
    if (!tb || !open(tb.get())) return {};
    return TabulaSession(std::move(tb));
}

}  // namespace

TabulaSession MepTabulaUtil::OpenTabulaSession(std::wstring dataPath, std::wstring ddtPath, bool forUpdate, bool create,
                                               bool* noConnection) {
    return OpenGuarded(noConnection,
                       [&](CTabula* tb) { return OpenTabulaSession(dataPath, ddtPath, tb, forUpdate, create); });
}

TabulaSession MepTabulaUtil::OpenUnlockedSession(std::wstring dataPath, std::wstring ddtPath, bool create,
                                                 bool* noConnection) {
    return OpenGuarded(noConnection, [&](CTabula* tb) {
        // The empty-path checks are repeated because this route bypasses the locking overload.
        return !dataPath.empty() && !ddtPath.empty() && tb->openDatabase(ddtPath, dataPath, create);
    });
}

std::wstring MepTabulaUtil::ToWString(const CWsz& text) {
    return std::wstring(text.c_str());
}

char* MepTabulaUtil::WideToAnsi(const wchar_t* text, char* buffer, int size) {
    // The duvo:: qualifier is needed: the bare name would find this member and recurse.
    return duvo::WideToAnsi(text, buffer, size);
}

}  // namespace duvo
