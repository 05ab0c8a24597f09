#pragma once
// The header record of a settings record file: the cloud version the file was
// last brought to and the local time it was last stamped. The record store's
// readers and writers, the component-id replacement and the synchronisation all
// go through these helpers so the header is found and laid out one way.
#include <array>
#include <cstdint>
#include <string>

#include "Tabula.h"

namespace duvo {

namespace FileHeaderRecord {
inline constexpr char ClassCode[] = "000";
inline constexpr char ObjectId[] = "FileHeader";
inline constexpr short LocalVersionField = 1200;         // long
inline constexpr short LastUpdateTimePointField = 1617;  // 12-byte block
inline constexpr int TimePointSize = 12;
}  // namespace FileHeaderRecord

// Six 16-bit local-time parts, stored little endian in this order.
struct FileHeaderTimePoint {
    std::int16_t year = 0;
    std::int16_t month = 0;
    std::int16_t day = 0;
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    std::int16_t second = 0;

    std::array<std::uint8_t, FileHeaderRecord::TimePointSize> Encode() const;
    static FileHeaderTimePoint Decode(const std::uint8_t* block);
    std::wstring Text() const;
};

// Makes the header the current record: the first record of class "000", whatever
// its id; with create, a missing one is made as "000" / "FileHeader".
bool PositionFileHeader(CTabula* tb, bool create);

// Sets the time block of the current record to the current local time and
// answers the time text, or empty when the field could not be set. Not saved.
std::wstring SetFileHeaderTimePoint(CTabula* tb);

// The time text of the current record's time block, or empty.
std::wstring ReadFileHeaderTimePoint(const CTabula* tb);

}  // namespace duvo
