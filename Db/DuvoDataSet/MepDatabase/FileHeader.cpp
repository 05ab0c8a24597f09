#include "FileHeader.h"

#include "ChangeStatusLog.h"
#include "MepTabulaUtil.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/FileUtility.h"

namespace duvo {

std::array<std::uint8_t, FileHeaderRecord::TimePointSize> FileHeaderTimePoint::Encode() const {
    std::array<std::uint8_t, FileHeaderRecord::TimePointSize> block{};
    const std::int16_t parts[] = {year, month, day, hour, minute, second};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto value = static_cast<std::uint16_t>(parts[i]);
        block[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
        block[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return block;
}

FileHeaderTimePoint FileHeaderTimePoint::Decode(const std::uint8_t* block) {
    auto part = [block](std::size_t i) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(block[2 * i] | (block[2 * i + 1] << 8)));
    };
    FileHeaderTimePoint tp;
    tp.year = part(0);
    tp.month = part(1);
    tp.day = part(2);
    tp.hour = part(3);
    tp.minute = part(4);
    tp.second = part(5);
    return tp;
}

std::wstring FileHeaderTimePoint::Text() const {
    return FormatRecordTimeText(year, month, day, hour, minute, second);
}

bool PositionFileHeader(CTabula* tb, bool create) {
    if (!tb) return false;
    if (tb->fetchFirstMember(FileHeaderRecord::ClassCode)) return true;
    // A scan filter left on the connection hides the header from the member scan;
    // look it up by its id before making a second one.
    if (tb->fetchEqualRec(FileHeaderRecord::ClassCode, FileHeaderRecord::ObjectId)) return true;
    return create && tb->createRec(FileHeaderRecord::ClassCode, FileHeaderRecord::ObjectId);
}

std::wstring SetFileHeaderTimePoint(CTabula* tb) {
    if (!tb) return {};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::wstring text = GetCurrentTimeText(year, month, day, hour, minute, second);
    FileHeaderTimePoint tp;
    tp.year = static_cast<std::int16_t>(year);
    tp.month = static_cast<std::int16_t>(month);
    tp.day = static_cast<std::int16_t>(day);
    tp.hour = static_cast<std::int16_t>(hour);
    tp.minute = static_cast<std::int16_t>(minute);
    tp.second = static_cast<std::int16_t>(second);
    const auto block = tp.Encode();
    // The block size is passed, not 0, so a definition declaring another size is
    // refused instead of reading past the block.
    if (!tb->setBinary(FileHeaderRecord::LastUpdateTimePointField, block.data(), static_cast<int>(block.size()))) {
        return {};
    }
    return text;
}

std::wstring ReadFileHeaderTimePoint(const CTabula* tb) {
    if (!tb) return {};
    CByteBuffer block;
    if (!tb->getBinary(FileHeaderRecord::LastUpdateTimePointField, block)) return {};
    if (block.dataLen() < FileHeaderRecord::TimePointSize || !block.data()) return {};
    return FileHeaderTimePoint::Decode(block.data()).Text();
}

int MepTabulaUtil::GetLocalVersion(std::wstring dataPath, std::wstring ddtPath, bool& hasLocalChanges) {
    hasLocalChanges = false;
    int version = 0;
    if (!dataPath.empty()) {
        const std::wstring logPath = LocalChangeStatusPath(dataPath);
        if (tesk::FileInfo(logPath).Exists()) {
            // A log we cannot read may hold edits; answering "changes" steers the
            // cloud operations to a merge instead of overwriting them.
            hasLocalChanges = true;
            if (TabulaSession log = OpenTabulaSession(logPath, ddtPath, false, false)) {
                long count = 0;
                if (log->getNmbOfRecs(count)) hasLocalChanges = count > 0;
                log.Close();
            }
        }
    }
    if (!tesk::FileInfo(dataPath).Exists()) return -1;
    TabulaSession tb = OpenTabulaSession(dataPath, ddtPath, false, false);
    if (!tb) return -1;
    if (!PositionFileHeader(tb.get(), false)) {
        tb.Close();
        return -1;
    }
    tb->getLong(FileHeaderRecord::LocalVersionField, version);
    tb.Close();
    return version >= 0 ? version : -1;
}

namespace {

// The writer's lock before the header is read: a read transaction that only
// later asks to write would fail at once beside another writer, without waiting.
bool TakeWriterLock(TabulaSession& tb) {
    if (tb->lockForUpdate()) return true;
    tb.Close();  // nothing written yet
    return false;
}

}  // namespace

bool MepTabulaUtil::SetLocalVersion(std::wstring dataPath, std::wstring ddtPath, int version) {
    bool noConnection = false;
    // No create: the version belongs to a file that already exists.
    TabulaSession tb = OpenUnlockedSession(dataPath, ddtPath, false, &noConnection);
    if (!tb) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::SetLocalVersion", noConnection ? L"tb 为空" : L"openDatabase 失败", L"duvo",
                        L"2024-05-20");
        return false;
    }
    if (!TakeWriterLock(tb)) return false;
    bool stored = PositionFileHeader(tb.get(), true);
    stored = stored && tb->setLong(FileHeaderRecord::LocalVersionField, version);
    stored = stored && tb->saveRec();
    // Half a header (one made, its version not set) is not kept.
    if (!stored) {
        tb.Abandon();
        return false;
    }
    // The commit happens at close; a failed one stored nothing.
    return tb.Close();
}

std::wstring MepTabulaUtil::GetLastUpdateTimePoint(std::wstring dataPath, std::wstring ddtPath) {
    std::wstring text;
    if (!tesk::FileInfo(dataPath).Exists()) return text;
    TabulaSession tb = OpenTabulaSession(dataPath, ddtPath, false, false);
    if (!tb) return text;
    if (PositionFileHeader(tb.get(), false)) text = ReadFileHeaderTimePoint(tb.get());
    tb.Close();
    return text;
}

std::wstring MepTabulaUtil::SetLastUpdateTimePoint(std::wstring dataPath, std::wstring ddtPath) {
    bool noConnection = false;
    TabulaSession tb = OpenUnlockedSession(dataPath, ddtPath, false, &noConnection);
    if (!tb) {
        TESK_DEBUG_WARN(L"MepTabulaUtil::SetLastUpdateTimePoint", noConnection ? L"tb 为空" : L"openDatabase 失败",
                        L"duvo", L"2024-05-20");
        return {};
    }
    if (!TakeWriterLock(tb)) return {};
    std::wstring text;
    if (PositionFileHeader(tb.get(), true)) text = SetFileHeaderTimePoint(tb.get());
    const bool saved = !text.empty() && tb->saveRec();
    if (!saved) {
        tb.Abandon();
        return {};
    }
    return tb.Close() ? text : std::wstring();
}

}  // namespace duvo
