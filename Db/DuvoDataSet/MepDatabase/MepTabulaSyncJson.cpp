// Readers of downloaded change data shared by every applier: members, numbers
// and the tolerant size rules, and the log lines of a failed row.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "MepProjectSettingHttpRequest.h"
#include "MepTabulaSyncAppliers.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/LogManager.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// Turns members of downloaded JSON rows into the texts and number widths that records store,
// throwing web::json::json_exception where a required member is absent or a value does not fit its
// reader. RequiredMember does the lookup and JsonInt32 or JsonDouble the conversion; the other
// Required functions chain the two. Whole numbers are cut to their low bits, fractional ones are
// range-checked, and text goes through scanNumber and leadingNumber, which clamps instead of
// throwing. The ReadNumberRule functions pick a path by JSON type and leave the target untouched
// when they return false. ForEachDeletedRow walks one deletion table and leaves the deleting and
// reporting to callbacks.
[[noreturn]] void throwJson(const char* message) {
    throw web::json::json_exception(message);
}

const web::json::number& requiredNumber(const web::json::value& value) {
    if (!value.is_number()) throwJson("not a number");
    return value.as_number();
}

// The low bits of an integral number, whatever its sign.
std::uint64_t integralBits(const web::json::number& number) {
    // A negative number arrives as its two's complement bits, so callers can narrow first and
    // reinterpret the sign afterwards: -1 becomes 64 set bits, and its low 32 bits read as signed
    // are -1 again.
    return number.to_uint64();
}

// A double cut toward zero into [low, high]; outside it the row is refused.
double truncatedWithin(double value, double low, double high) {
    const double truncated = std::trunc(value);
    // The bounds are tested after the cut, so 2147483647.9 still passes as 2147483647. NaN needs
    // its own test because both comparisons are false for it.
    if (std::isnan(truncated) || truncated < low || truncated > high) throwJson("number out of range");
    return truncated;
}

// The decimal number at the start of text: its length, 0 when none.
std::size_t scanNumber(const std::wstring& text, bool withFraction) {
    // Accepts an optional sign, digits, and with withFraction a point and an exponent. "12px"
    // gives 2, "-.5" gives 3 with a fraction and 0 without, and a lone sign or point gives 0.
    std::size_t at = 0;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) ++at;
    const auto digits = [&text](std::size_t from) {
        std::size_t to = from;
        while (to < text.size() && text[to] >= L'0' && text[to] <= L'9') ++to;
        return to;
    };
    std::size_t end = digits(at);
    bool any = end > at;
    if (withFraction && end < text.size() && text[end] == L'.') {
        const std::size_t fractionEnd = digits(end + 1);
        // A point counts only with a digit on at least one side, so "5." and ".5" are numbers and
        // "." is not.
        if (any || fractionEnd > end + 1) {
            any = true;
            end = fractionEnd;
        }
    }
    if (!any) return 0;
    if (withFraction && end < text.size() && (text[end] == L'e' || text[end] == L'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == L'+' || text[exponent] == L'-')) ++exponent;
        const std::size_t exponentEnd = digits(exponent);
        // An exponent without digits is left out of the number: "1e+" ends after the "1".
        if (exponentEnd > exponent) end = exponentEnd;
    }
    return end;
}

}  // namespace

bool GetJsonValueAtField(const web::json::value& value, const std::wstring& key, web::json::value& out) {
    // Cleared before value is read, so out must not be the same object as value. A member that is
    // present but null also returns false, though without the warning.
    out = web::json::value::null();
    const std::string name = tesk::StringUtil::ToUtf8(key);
    if (!value.is_object() || !value.has_field(name)) {
        TESK_DEBUG_WARN(L"GetJsonValueAtField", L"此field为空：" + key, L"duvo", L"2021-09-16");
        return false;
    }
    out = value.at(name);
    return !out.is_null();
}

namespace {

// The number of the type at the start of the trimmed text (see StringToNumber).
template <class Number>
Number leadingNumber(const std::wstring& text, bool* ok) {
    // Text is scanned first and parsed second, so trailing characters cost only the ok flag, not
    // the value. ok may be null; the result is 0 when no number starts the text.
    constexpr bool kFloat = std::is_floating_point_v<Number>;
    const std::wstring trimmed = tesk::StringUtil::TrimSpace(text);
    const std::size_t length = scanNumber(trimmed, kFloat);
    if (ok) *ok = false;
    if (length == 0) return Number{0};
    // The scanned part holds only ASCII sign, digits, point and exponent.
    std::string narrow(trimmed.begin(), trimmed.begin() + static_cast<std::ptrdiff_t>(length));
    // std::from_chars takes a leading minus but rejects a plus.
    if (narrow.front() == '+') narrow.erase(0, 1);
    bool inRange = true;
    Number result{0};
    if constexpr (kFloat) {
        double value = 0.0;
        const auto parsed = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
        if (parsed.ec == std::errc::result_out_of_range) {
            inRange = false;
            value = narrow.front() == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
        }
        // Converting a double outside the float range is undefined, so it is clamped first: "1e39"
        // gives the largest float and clears inRange.
        if (std::fabs(value) > std::numeric_limits<float>::max()) {
            inRange = false;
            result = value < 0 ? std::numeric_limits<float>::lowest() : std::numeric_limits<float>::max();
        } else {
            result = static_cast<float>(value);
        }
    } else {
        long long value = 0;
        const auto parsed = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
        if (parsed.ec == std::errc::result_out_of_range) {
            inRange = false;
            // std::from_chars leaves value unchanged when the number is out of range, so the limit
            // is filled in here. The comparison with Number's own limits then narrows it: twenty
            // nines read as a 16-bit number end as 32767, just as "40000" does.
            value =
                narrow.front() == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
        }
        if (value < std::numeric_limits<Number>::min()) {
            inRange = false;
            result = std::numeric_limits<Number>::min();
        } else if (value > std::numeric_limits<Number>::max()) {
            inRange = false;
            result = std::numeric_limits<Number>::max();
        } else {
            result = static_cast<Number>(value);
        }
    }
    // ok demands that the trimmed text was nothing but an in-range number. "1.5" read as an
    // integer yields 1 with ok false, because the scan stopped at the point.
    if (ok) *ok = inRange && length == trimmed.size();
    return result;
}

}  // namespace

std::int16_t StringToShortNumber(const std::wstring& text, bool* ok) {
    return leadingNumber<std::int16_t>(text, ok);
}

std::int32_t StringToLongNumber(const std::wstring& text, bool* ok) {
    return leadingNumber<std::int32_t>(text, ok);
}

float StringToFloatNumber(const std::wstring& text, bool* ok) {
    return leadingNumber<float>(text, ok);
}

const web::json::value& RequiredMember(const web::json::value& object, const char* key) {
    if (!object.is_object()) throwJson("not an object");
    // at throws when the key is missing, but a member holding null is returned as it is. The
    // reference points into object and is valid only as long as object is.
    return object.at(key);
}

const web::json::value& RequiredMember(const web::json::value& object, const wchar_t* key) {
    // The temporary UTF-8 key lives until the call ends, which is enough because the returned
    // reference points into object, not into the key.
    return RequiredMember(object, tesk::StringUtil::ToUtf8(key).c_str());
}

std::wstring RequiredText(const web::json::value& object, const wchar_t* key) {
    return JsonToWide(RequiredMember(object, key));
}

std::wstring RequiredText(const web::json::value& object, const char* key) {
    return JsonToWide(RequiredMember(object, key));
}

std::int32_t JsonInt32(const web::json::value& value) {
    const web::json::number& number = requiredNumber(value);
    // Fractional and whole numbers follow different rules: 2.9 becomes 2 and 3000000000.5 throws,
    // whereas the whole number 4294967295 wraps to -1.
    if (!number.is_integral()) {
        return static_cast<std::int32_t>(truncatedWithin(number.to_double(), -2147483648.0, 2147483647.0));
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(integralBits(number)));
}

std::int32_t RequiredInt32(const web::json::value& object, const wchar_t* key) {
    return JsonInt32(RequiredMember(object, key));
}

std::int32_t RequiredInt32(const web::json::value& object, const char* key) {
    return JsonInt32(RequiredMember(object, key));
}

std::int16_t RequiredShort(const web::json::value& object, const wchar_t* key) {
    // Wraps to 16 bits without a range check, so 70000 becomes 4464; only the 32-bit step before
    // it can refuse a number.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(RequiredInt32(object, key)));
}

double JsonDouble(const web::json::value& value) {
    return requiredNumber(value).to_double();
}

double RequiredDouble(const web::json::value& object, const char* key) {
    return JsonDouble(RequiredMember(object, key));
}

double JsonCreateTime(const web::json::value& value) {
    const web::json::number& number = requiredNumber(value);
    // The 64 bits are read as signed, so 18446744073709551615 gives -1.
    if (number.is_integral()) return static_cast<double>(static_cast<std::int64_t>(integralBits(number)));
    constexpr double kTwoTo63 = 9223372036854775808.0;
    const double truncated = truncatedWithin(number.to_double(), -kTwoTo63, 2.0 * kTwoTo63 - 1.0);
    if (truncated < kTwoTo63) return truncated;
    // An unsigned value beyond the signed range: its bits are the signed value.
    return static_cast<double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(truncated)));
}

float ToRecordFloat(double value) {
    constexpr float kMax = std::numeric_limits<float>::max();
    // Overflow becomes infinity here, unlike the text readers, which stop at the largest float.
    // NaN fails both comparisons and stays NaN.
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool ReadSizeNumber(const web::json::value& value, float& target) {
    // A value that is no number leaves target alone, so callers can preset a default and ignore
    // the result.
    if (!value.is_number()) return false;
    const web::json::number& number = value.as_number();
    // Whole numbers pass through the 32-bit wrap first: 4294967295 arrives as -1.0.
    target = number.is_integral() ? static_cast<float>(JsonInt32(value)) : ToRecordFloat(number.to_double());
    return true;
}

bool ReadNumberRuleF(const web::json::value& value, float& target) {
    if (value.is_string()) {
        // Text is read as a float here, so it can keep a fraction; rules P and C read text as a
        // 16-bit integer.
        target = StringToNumber<float>(JsonToWide(value));
        return true;
    }
    return ReadSizeNumber(value, target);
}

bool ReadNumberRuleP(const web::json::value& value, float& target) {
    if (value.is_string()) {
        target = static_cast<float>(StringToNumber<std::int16_t>(JsonToWide(value)));
        return true;
    }
    if (!value.is_number()) return false;
    const web::json::number& number = value.as_number();
    // Whole numbers keep only their low 16 bits, so 70000 gives 4464, while a fractional 70000.5
    // is not wrapped.
    target = number.is_integral()
                 ? static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(integralBits(number))))
                 : ToRecordFloat(number.to_double());
    return true;
}

bool ReadNumberRuleC(const web::json::value& value, float& target) {
    if (value.is_string()) {
        target = static_cast<float>(StringToNumber<std::int16_t>(JsonToWide(value)));
        return true;
    }
    // Differs from rule P in numbers only: a whole 70000 stays 70000 here.
    return ReadSizeNumber(value, target);
}

bool ReadNumberRuleI(const web::json::value& value, std::int32_t& target) {
    if (value.is_string()) {
        target = StringToNumber<std::int32_t>(JsonToWide(value));
        return true;
    }
    if (!value.is_number()) return false;
    // Can throw for a fractional number outside the 32-bit range, so a false result is not the
    // only way to fail.
    target = JsonInt32(value);
    return true;
}

std::wstring RowIdForLog(const web::json::value& row) {
    // Called while another exception is being handled, so it checks the types first and returns an
    // empty text instead of throwing.
    if (!row.is_object() || !row.has_string_field("ID")) return {};
    return tesk::StringUtil::FromUtf8(row.at("ID").as_string());
}

void WriteSyncLogLine(const std::wstring& text) {
    // Without a log manager the line is dropped silently.
    if (tesk::LogManager* log = tesk::LogManager::CreateOrGetForWrite(L"", L"", false))
        log->DumpLine(text, false, false);
}

SyncApplyCount ForEachDeletedRow(const web::json::value& del, const std::wstring& tableName,
                                 const std::function<void(const std::wstring& logged)>& fail,
                                 const std::function<std::optional<bool>(const std::wstring& id)>& deleteRow) {
    SyncApplyCount count;
    const std::string table = tesk::StringUtil::ToUtf8(tableName);
    // A table that is absent means nothing to delete and gives zero counts; a table of the wrong
    // type counts as one failure.
    if (!del.is_object() || !del.has_field(table)) return count;
    const web::json::value& rows = del.at(table);
    if (!rows.is_array()) {
        fail(L"");
        ++count.failed;
        return count;
    }
    for (const web::json::value& row : rows.as_array()) {
        std::wstring id;
        try {
            id = RequiredText(row, L"ID");
        } catch (const std::exception& error) {
            const std::string what = error.what() ? error.what() : "";
            fail(what.empty() ? L"Unknown exception" : tesk::StringUtil::FromUtf8(what));
            ++count.failed;
            // A row without a readable ID is reported and counted, and the rows after it are still
            // processed.
            continue;
        }
        // Runs outside the try block, so an exception from deleteRow ends the whole walk. An empty
        // optional means there was nothing to delete and the row is not counted: one deleted row,
        // one unknown id and one row without ID give applied 1 and failed 1.
        const std::optional<bool> deleted = deleteRow(id);
        if (!deleted) continue;
        if (*deleted) {
            ++count.applied;
        } else {
            fail(id);
            ++count.failed;
        }
    }
    return count;
}

void LogRowFailure(const std::wstring& rowId, const std::exception& error) {
    WriteSyncLogLine(rowId);
    // A std::string must not be built from a null pointer, hence the test on what().
    const std::string what = error.what() ? error.what() : "";
    WriteSyncLogLine(what.empty() ? L"Unknown exception" : tesk::StringUtil::FromUtf8(what));
}

}  // namespace duvo
