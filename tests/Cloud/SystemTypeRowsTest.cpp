// Cloud rows of system types, compared as the service parses them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "CloudSettingSeeds.h"
#include "MepProjectSettingHttpEncoders.h"
#include "Recorders.h"

namespace duvo::test {
namespace {

using SystemTypeHandle = tesk::OwnerPtr<IProjectSettingSystemType>;

// The row of a system type lists its series by id alone, so the other values just have to make a
// valid serie.
tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> SerieWithId(const std::wstring& id) {
    return Serie(id, L"serie " + id, MEPObjectType_Pipe, MEPDiscipline_Plumbing);
}

// The spec name is what the system type files the module under, and it decides the place of the
// module's id in bindIDs.
tesk::OwnerPtr<IProjectSettingSizeModule> CableModule(const std::wstring& id, std::wstring specName) {
    auto module = SizeModule(id, L"cable " + id, MEPObjectType_Cable, MEPDiscipline_Electrical);
    module->SetCableSpecTypeName(specName);
    return module;
}

// Hands out one cable-spec entry without module, as a foreign implementation might.
class SystemTypeWithHole : public ProjectSettingSystemType {
public:
    // The entry has a name but a null module, so the encoder meets the null while walking the list
    // and has to skip it. The map is sorted by its key, the cable-spec name.
    std::map<std::wstring, const IProjectSettingSizeModule*> GetCableSpecTypeList() const override {
        return {{L"YJV", nullptr}};
    }
};

// The row can be a plain literal because no case here puts its text together at run time. A struct
// of the same name in another test source does not clash, as both live in unnamed namespaces.
struct RowCase {
    const char* name;
    std::function<SystemTypeHandle()> make;
    const char* row;
    std::vector<std::wstring> warnings;
};

// The cases vary type and discipline separately, because each decides about one list: pipe and
// duct types give fittingIds, and the electrical discipline gives bindIDs. Both lists are written
// even when empty.
TEST(SystemTypeRows, EachSystemTypeGivesItsRow) {
    const RowCase cases[] = {
        {"plumbing pipe with two series",
         [] {
             // The last digits of the create time must survive: 1700000000123 needs more than 32
             // bits and would show any rounding to whole seconds.
             auto systemType = SystemType(L"st-1", L"给水", MEPObjectType_Pipe, MEPDiscipline_Plumbing, 1700000000123);
             std::wstring code = L"J", description = L"生活给水";
             systemType->SetCode(code);
             systemType->SetDescription(description);
             // The number goes out unchanged as systemCategory 22. The cases that set no
             // classification expect 21.
             systemType->SetClassification(static_cast<MEPSystemClassification>(22));
             // Added in descending order, so the expected s-2, s-1 shows that fittingIds keeps the
             // order of adding and is not sorted.
             for (const wchar_t* id : {L"s-2", L"s-1"}) {
                 auto serie = SerieWithId(id);
                 systemType->AddSystemMaterialSerie(serie);
             }
             return systemType;
         },
         R"({"ID":"st-1","code":"J","description":"生活给水","systemType":"给水","systemCategory":22,
             "CreateTime":1700000000123,"fittingIds":["s-2","s-1"]})",
         {}},
        {"pipe without series still lists them",
         [] { return SystemType(L"st-2", L"排水", MEPObjectType_Pipe, MEPDiscipline_Plumbing); },
         R"({"ID":"st-2","code":"","description":"","systemType":"排水","systemCategory":21,"CreateTime":0,
             "fittingIds":[]})",
         {}},
        {"duct",
         [] { return SystemType(L"st-3", L"送风", MEPObjectType_Duct, MEPDiscipline_HVAC, 5); },
         R"({"ID":"st-3","code":"","description":"","systemType":"送风","systemCategory":21,"CreateTime":5,
             "fittingIds":[]})",
         {}},
        {"conduit type gets neither list",
         [] { return SystemType(L"st-4", L"其他", MEPObjectType_Conduit, MEPDiscipline_Plumbing); },
         R"({"ID":"st-4","code":"","description":"","systemType":"其他","systemCategory":21,"CreateTime":0})",
         {}},
        {"electrical lists its cable modules by cable-spec name",
         [] {
             auto systemType =
                 SystemType(L"st-5", L"照明", MEPObjectType_ElectricalSystemType, MEPDiscipline_Electrical);
             // B is added before A, yet m-a comes first in bindIDs: cable modules follow their
             // spec names, while series keep the order in which they were added.
             systemType->AddCableSpecType(CableModule(L"m-b", L"B"));
             systemType->AddCableSpecType(CableModule(L"m-a", L"A"));
             return systemType;
         },
         R"({"ID":"st-5","code":"","description":"","systemType":"照明","systemCategory":21,"CreateTime":0,
             "bindIDs":["m-a","m-b"]})",
         {}},
        {"electrical row of a pipe type still carries its cable modules",
         [] {
             // A pipe type in the electrical discipline meets both conditions, so the row carries
             // fittingIds with s-9 and also an empty bindIDs.
             auto systemType = SystemType(L"st-6", L"动力", MEPObjectType_Pipe, MEPDiscipline_Electrical);
             auto serie = SerieWithId(L"s-9");
             systemType->AddSystemMaterialSerie(serie);
             return systemType;
         },
         R"({"ID":"st-6","code":"","description":"","systemType":"动力","systemCategory":21,"CreateTime":0,
             "fittingIds":["s-9"],"bindIDs":[]})",
         {}},
        {"cable-spec entry without module is left out",
         [] {
             // Set up by hand because the object has to be of the derived class. No name is given,
             // hence the empty systemType, but the discipline must be electrical, or the row would
             // have no bindIDs and the null module would not be met.
             SystemTypeHandle systemType(new SystemTypeWithHole);
             std::wstring id = L"st-7";
             systemType->SetId(id);
             systemType->SetMEPType(MEPObjectType_ElectricalSystemType);
             systemType->SetDisciplineId(MEPDiscipline_Electrical);
             return systemType;
         },
         R"({"ID":"st-7","code":"","description":"","systemType":"","systemCategory":21,"CreateTime":0,
             "bindIDs":[]})",
         {L"cableSize为空"}},
        {"negative create time goes as 0",
         [] { return SystemType(L"st-8", L"雨水", MEPObjectType_Pipe, MEPDiscipline_Plumbing, -1); },
         R"({"ID":"st-8","code":"","description":"","systemType":"雨水","systemCategory":21,"CreateTime":0,
             "fittingIds":[]})",
         {}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScope recording;
        // Asks for bare rows of created system types. The list is copied out of the temporary
        // result, which does not outlive the statement.
        const web::json::value rows =
            GetCreatedOrEditedSystemTypeListJasonValue(false, true, ListOf(c.make())).at("rows");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Wire(rows.at(0)), Json(c.row)) << rows.at(0).serialize();
        EXPECT_EQ(recording.WarningMessages(), c.warnings);
    }
}

// Goes through all four combinations of the two flags. Wrapping needs wrapEdited to be true and
// isCreated to be false; a created row stays bare even when wrapping is asked for.
TEST(SystemTypeRows, EditedRowsAreWrappedOnlyWhenAskedAndNotCreated) {
    struct WrapCase {
        bool wrapEdited;
        bool isCreated;
        bool wrapped;
    };
    for (const WrapCase c : {WrapCase{true, false, true}, WrapCase{true, true, false}, WrapCase{false, false, false},
                             WrapCase{false, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "wrapEdited " << c.wrapEdited << " isCreated " << c.isCreated);
        const web::json::value rows = GetCreatedOrEditedSystemTypeListJasonValue(
                                          c.wrapEdited, c.isCreated,
                                          ListOf(SystemType(L"a", L"A", MEPObjectType_Duct, MEPDiscipline_HVAC),
                                                 SystemType(L"b", L"B", MEPObjectType_Duct, MEPDiscipline_HVAC)))
                                          .at("rows");
        // Two system types go in, so that the wrapper is checked on each row and not just on the
        // first.
        ASSERT_EQ(rows.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const web::json::value& element = rows.at(i);
            const std::string id = i == 0 ? "a" : "b";
            if (c.wrapped) {
                // Exactly two members: the wrapper holds id and data and none of the row's own
                // keys beside them.
                EXPECT_EQ(element.size(), 2u);
                EXPECT_EQ(element.at("id").as_string(), id);
                EXPECT_EQ(element.at("data").at("ID").as_string(), id);
            } else {
                // The key is upper case in a row and lower case in a wrapper. A row wrapped by
                // mistake therefore has no ID at this level, and at() throws.
                EXPECT_EQ(element.at("ID").as_string(), id);
            }
        }
    }
}

// The null handle stands before the valid one, which shows that the encoder goes on after it. It
// costs one warning and leaves no empty place in rows.
TEST(SystemTypeRows, NullEntriesAreLeftOutWithAWarning) {
    RecordingScope recording;
    const web::json::value rows =
        GetCreatedOrEditedSystemTypeListJasonValue(
            false, true, ListOf(SystemTypeHandle(), SystemType(L"a", L"A", MEPObjectType_Duct, MEPDiscipline_HVAC)))
            .at("rows");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(0).at("ID").as_string(), "a");
    EXPECT_EQ(recording.WarningMessages(), std::vector<std::wstring>{L"pSystemType为空"});
}

}  // namespace
}  // namespace duvo::test
