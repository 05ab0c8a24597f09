/*
 * Checks DuvoProjectSettingCircuitTemplate: its defaults, setters, copies and the three switch
 * component slots it keeps for each of three texts. The slot tests are driven by SwitchVectors, a
 * table that pairs each indexed setter with its getter, so one loop can try every setter against
 * every getter. Writing to a bad index is silently dropped, while reading one gives an empty text
 * and a recorded warning. RecordingScope gathers those warnings and has to be alive before the
 * reads happen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DuvoProjectSettingCircuitTemplate.h"
#include "IdForm.h"
#include "Recorders.h"

namespace duvo {
namespace {

using Template = DuvoProjectSettingCircuitTemplate;

TEST(CircuitTemplate, NewTemplateHoldsTheDefaults) {
    Template t;
    EXPECT_TRUE(test::IsLowerCaseId(t.GetId()));
    EXPECT_EQ(t.GetIsApply(), 0);
    EXPECT_EQ(t.GetSystemClassification(), 41);
    EXPECT_EQ(t.GetPhase(), 0);
    EXPECT_EQ(t.GetConduitSizeDn(), 0);
    EXPECT_EQ(t.GetFireProtectionMaterial(), L"ZR");
    EXPECT_EQ(t.GetWireTypeName(), L"BV");
    EXPECT_EQ(t.GetWireSpec(), L"2.5");
    EXPECT_EQ(t.GetConduitTypeName(), L"SC");
    EXPECT_EQ(t.GetLayingMode(), L"SR");
    EXPECT_EQ(t.GetSystemTypeId(), L"");
    EXPECT_EQ(t.GetSystemTypeName(), L"");
    EXPECT_EQ(t.GetWireTypeId(), L"");
    EXPECT_EQ(t.GetWireCount(), L"");
    EXPECT_EQ(t.GetConduitTypeId(), L"");
    // The switch texts are indexed from 0 to 2, and each slot starts empty.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.GetSwitchComponentTypeId(i), L"");
        EXPECT_EQ(t.GetSwitchComponentId(i), L"");
        EXPECT_EQ(t.GetSwitchComponentTypeName(i), L"");
    }
}

TEST(CircuitTemplate, CreateGivesDistinctDefaultTemplates) {
    tesk::OwnerPtr<Template> a = Template::Create();
    // Create returns an owner of the concrete type, and this line shows that it also converts to
    // an owner of the interface.
    tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> b = Template::Create();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a->GetId(), b->GetId());
    EXPECT_EQ(b->GetLayingMode(), L"SR");
}

TEST(CircuitTemplate, SettersStoreTheirValues) {
    Template t;
    std::wstring id = L"t-1", sysId = L"sys-1", sysName = L"照明", material = L"NH", wireTypeId = L"w-1",
                 wireTypeName = L"YJV", spec = L"4", conduitId = L"c-1", conduitName = L"JDG", laying = L"CC";
    // A negative size is used to show that the setter stores the number as it is, with its sign
    // and without clamping.
    std::int16_t dn = -25;
    t.SetId(id);
    t.SetIsApply(1);
    t.SetSystemTypeId(sysId);
    t.SetSystemTypeName(sysName);
    // 43 differs from the default of 41, so a setter that did nothing would be noticed. The cast
    // is needed because the number is given without an enumerator.
    t.SetSystemClassification(static_cast<MEPSystemClassification>(43));
    t.SetPhase(Phase_Three);
    t.SetFireProtectionnMaterial(material);
    t.SetWireTypeId(wireTypeId);
    t.SetWireTypeName(wireTypeName);
    t.SetWireSpec(spec);
    t.SetWireCount(L"3");
    t.SetConduitTypeId(conduitId);
    t.SetConduitTypeName(conduitName);
    t.SetConduitSizeDn(dn);
    t.SetLayingMode(laying);

    EXPECT_EQ(t.GetId(), L"t-1");
    EXPECT_EQ(t.GetIsApply(), 1);
    EXPECT_EQ(t.GetSystemTypeId(), L"sys-1");
    EXPECT_EQ(t.GetSystemTypeName(), L"照明");
    EXPECT_EQ(t.GetSystemClassification(), 43);
    EXPECT_EQ(t.GetPhase(), Phase_Three);
    EXPECT_EQ(t.GetFireProtectionMaterial(), L"NH");
    EXPECT_EQ(t.GetWireTypeId(), L"w-1");
    EXPECT_EQ(t.GetWireTypeName(), L"YJV");
    EXPECT_EQ(t.GetWireSpec(), L"4");
    EXPECT_EQ(t.GetWireCount(), L"3");
    EXPECT_EQ(t.GetConduitTypeId(), L"c-1");
    EXPECT_EQ(t.GetConduitTypeName(), L"JDG");
    EXPECT_EQ(t.GetConduitSizeDn(), -25);
    EXPECT_EQ(t.GetLayingMode(), L"CC");
    // Arguments taken by reference are read, not changed.
    EXPECT_EQ(id, L"t-1");
    EXPECT_EQ(dn, -25);
}

// One indexed text of the template, as a label for failure traces plus its setter and getter. The
// index is passed through unchecked, so the out-of-range test can use the same entries.
struct SwitchVector {
    const char* name;
    std::function<void(Template&, int, std::wstring)> set;
    std::function<std::wstring(const Template&, int)> get;
};

// A further indexed text needs an entry here to be covered by both switch tests, but the warning
// count of 12 and the position 4 used below depend on the number and order of the entries.
std::vector<SwitchVector> SwitchVectors() {
    return {
        {"TypeId", [](Template& t, int i, std::wstring s) { t.SetSwitchComponentTypeId(i, s); },
         [](const Template& t, int i) { return t.GetSwitchComponentTypeId(i); }},
        {"Id", [](Template& t, int i, std::wstring s) { t.SetSwitchComponentId(i, s); },
         [](const Template& t, int i) { return t.GetSwitchComponentId(i); }},
        {"TypeName", [](Template& t, int i, std::wstring s) { t.SetSwitchComponentTypeName(i, s); },
         [](const Template& t, int i) { return t.GetSwitchComponentTypeName(i); }},
    };
}

// Tries the 3 setters at 3 indexes, and after each single write reads all 9 slots.
TEST(CircuitTemplate, EachSwitchSetterChangesOnlyItsOwnElement) {
    const auto vectors = SwitchVectors();
    for (std::size_t v = 0; v < vectors.size(); ++v) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(vectors[v].name) + " index " + std::to_string(i));
            // A new template for each write keeps earlier values from hiding a write to the wrong
            // slot.
            Template t;
            vectors[v].set(t, i, L"x");
            for (std::size_t w = 0; w < vectors.size(); ++w) {
                for (int j = 0; j < 3; ++j) {
                    // With v = 1 and i = 2, only the "Id" getter at index 2 may give "x"; the
                    // other eight reads must give an empty text.
                    EXPECT_EQ(vectors[w].get(t, j), (v == w && i == j) ? L"x" : L"");
                }
            }
        }
    }
}

TEST(CircuitTemplate, SwitchIndexOutsideTheThreeIsIgnored) {
    test::RecordingScope rec;
    const Template untouched;
    for (const auto& vec : SwitchVectors()) {
        // 3 is the first index past the end and the others are far out on both sides. The smallest
        // int is written as a subtraction because 2147483648 does not fit an int, and the list
        // needs elements of one type.
        for (int bad : {3, -1, 100, -2147483647 - 1}) {
            SCOPED_TRACE(std::string(vec.name) + " index " + std::to_string(bad));
            Template t(untouched);
            vec.set(t, bad, L"x");
            for (const auto& other : SwitchVectors()) {
                // These reads use valid indexes, so they add nothing to the warnings counted
                // below.
                for (int j = 0; j < 3; ++j) EXPECT_EQ(other.get(t, j), L"");
            }
            // The only read with a bad index in each round, and so the source of exactly one
            // warning.
            EXPECT_EQ(vec.get(t, bad), L"");
        }
    }
    // Setters stay quiet; only reading a bad index is a developer's mistake worth a warning.
    const auto warnings = rec.Warnings();
    // 3 entries times 4 bad indexes gives 12 warnings. The assertion stops the test here if the
    // count is off, since the lines below index into the list.
    ASSERT_EQ(warnings.size(), 12u);
    EXPECT_EQ(warnings[0].file, L"DuvoProjectSettingCircuitTemplate.cpp");
    EXPECT_EQ(warnings[0].function, L"duvo::DuvoProjectSettingCircuitTemplate::GetSwitchComponentTypeId");
    // Each entry produces four warnings in a row, so position 4 is the first one from the second
    // entry, "Id".
    EXPECT_EQ(warnings[4].message, L"index i exceeds m_switchComponentId");
}

TEST(CircuitTemplate, CopiesKeepIdAndSwitchComponents) {
    Template source;
    source.SetSwitchComponentId(1, L"sw-2");
    std::wstring name = L"动力";
    source.SetSystemTypeName(name);

    Template copy(source);
    EXPECT_EQ(copy.GetId(), source.GetId());
    EXPECT_EQ(copy.GetSwitchComponentId(1), L"sw-2");
    EXPECT_EQ(copy.GetSystemTypeName(), L"动力");

    // The target has its own generated id until the assignment replaces it with the id of the
    // source.
    Template assigned;
    assigned = source;
    EXPECT_EQ(assigned.GetId(), source.GetId());
    EXPECT_EQ(assigned.GetSwitchComponentId(1), L"sw-2");
    // The copy is independent of its source.
    assigned.SetSwitchComponentId(1, L"other");
    EXPECT_EQ(source.GetSwitchComponentId(1), L"sw-2");
}

}  // namespace
}  // namespace duvo
