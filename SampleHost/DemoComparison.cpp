#include "DemoComparison.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "HostText.h"

namespace duvo::host {
namespace {

constexpr char kMissing[] = "-";

// Columns a terminal gives the text: East Asian wide characters take two.
std::size_t DisplayWidth(const std::wstring& text) {
    std::size_t width = 0;
    for (const wchar_t c : text) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

bool SameSetting(const SettingLine& left, const SettingLine& right) {
    return left.table == right.table && std::strcmp(left.kind, right.kind) == 0 && left.id == right.id;
}

// A setting that the cloud carries inside another one (a serie's connection serie, a
// duct size module's material) gets an id of each copy's own when it is downloaded:
// such a one is the same setting as a leftover of the other copy with its name.
bool SameLocalSetting(const SettingLine& left, const SettingLine& right) {
    return left.table == right.table && std::strcmp(left.kind, right.kind) == 0 && left.name == right.name;
}

struct Row {
    const SettingLine* a = nullptr;
    const SettingLine* b = nullptr;
};

// A's order, each setting beside its twin in B, by id first and then by name; what
// only B holds comes last.
std::vector<Row> PairUp(const std::vector<SettingLine>& a, const std::vector<SettingLine>& b) {
    std::vector<Row> rows;
    for (const SettingLine& line : a) rows.push_back({&line, nullptr});
    std::vector<bool> paired(b.size(), false);
    for (const auto& same : {SameSetting, SameLocalSetting}) {
        for (Row& row : rows) {
            for (std::size_t i = 0; i < b.size() && !row.b; ++i) {
                if (!paired[i] && same(*row.a, b[i])) {
                    paired[i] = true;
                    row.b = &b[i];
                }
            }
        }
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (!paired[i]) rows.push_back({nullptr, &b[i]});
    }
    return rows;
}

}  // namespace

bool PrintSideBySide(const std::vector<SettingLine>& a, const std::vector<SettingLine>& b) {
    const std::vector<Row> rows = PairUp(a, b);
    std::size_t width = 1;
    for (const SettingLine& line : a) width = std::max(width, DisplayWidth(line.name));

    std::printf("   table %-18s  %-*s  %s\n", "kind", static_cast<int>(width), "A", "B");
    std::size_t differing = 0;
    for (const Row& row : rows) {
        const SettingLine& any = row.a ? *row.a : *row.b;
        const bool same = row.a && row.b && row.a->name == row.b->name;
        if (!same) ++differing;
        const std::string nameA = row.a ? Narrow(row.a->name) : kMissing;
        const std::size_t shown = row.a ? DisplayWidth(row.a->name) : std::strlen(kMissing);
        std::printf(" %s %5d %-18s  %s%*s  %s\n", same ? " " : "*", any.table, any.kind, nameA.c_str(),
                    static_cast<int>(width - shown), "", row.b ? Narrow(row.b->name).c_str() : kMissing);
    }
    std::printf("settings: A %zu, B %zu, differing %zu\n", a.size(), b.size(), differing);

    // Every setting of either copy has its twin in the other, under the same name.
    return differing == 0;
}

}  // namespace duvo::host
