/*
 * Checks the two collections a system type owns: an ordered list of material series addressed by
 * row, and a set of cable modules addressed by name. Helpers hand new objects over and read the
 * serie names back through the raw pointers the system returns. Empty handles are treated
 * differently by the two: the serie list keeps them as rows, while the cable collection refuses
 * them with a warning. No test here clones, so none asks for a published factory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DuvoProjectSettingSizeModule.h"
#include "ProjectSettingMEPMaterialSerie.h"
#include "ProjectSettingSystemType.h"
#include "Recorders.h"

namespace duvo {
namespace {

tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> NewSerie(const std::wstring& name) {
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = ProjectSettingMEPMaterialSerie::Create();
    std::wstring text = name;
    serie->SetName(text);
    return serie;
}

// The cable spec name is set before the module is handed over, because AddCableSpecType() files
// the module under the name it has at that moment.
tesk::OwnerPtr<IProjectSettingSizeModule> NewCableModule(const std::wstring& specTypeName) {
    tesk::OwnerPtr<IProjectSettingSizeModule> module = ProjectSettingSizeModule::Create();
    module->SetMEPType(MEPObjectType_Cable);
    std::wstring text = specTypeName;
    module->SetCableSpecTypeName(text);
    return module;
}

void AddSeries(IProjectSettingSystemType& system, const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names) {
        // A new handle is made for each name, since adding a serie empties the handle it was
        // passed in.
        tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = NewSerie(name);
        system.AddSystemMaterialSerie(serie);
    }
}

// Empty rows do not appear in the result, but each one logs a warning when the list is fetched, so
// calling this helper while recording can add messages.
std::vector<std::wstring> SerieNames(const IProjectSettingSystemType& system) {
    std::vector<std::wstring> names;
    for (const IProjectSettingMEPMaterialSerie* serie : system.GetSystemMaterialSerieList()) {
        names.push_back(serie->GetName());
    }
    return names;
}

TEST(SystemType, NewSystemTypeHoldsTheDefaults) {
    ProjectSettingSystemType system;
    ProjectSettingSystemType other;
    EXPECT_FALSE(system.GetId().empty());
    EXPECT_NE(system.GetId(), other.GetId());
    EXPECT_EQ(system.GetName(), L"");
    EXPECT_EQ(system.GetDescription(), L"");
    EXPECT_EQ(system.GetCode(), L"");
    EXPECT_EQ(system.GetCreateTime(), 0);
    EXPECT_EQ(system.GetMEPType(), MEPObjectType_Pipe);
    EXPECT_EQ(system.GetDisciplineId(), MEPDiscipline_Plumbing);
    EXPECT_EQ(system.GetClassification(), 21);
    EXPECT_TRUE(system.GetSystemMaterialSerieList().empty());
    EXPECT_TRUE(system.GetCableSpecTypeList().empty());
    EXPECT_TRUE(ProjectSettingSystemType::Create());

    // The type changes nothing else.
    system.SetMEPType(MEPObjectType_Duct);
    // Unlike a size module, which derives HVAC from Duct, a system type keeps its discipline when
    // its type changes.
    EXPECT_EQ(system.GetDisciplineId(), MEPDiscipline_Plumbing);
}

TEST(SystemType, SeriesAreTakenOverAndKeptInOrder) {
    ProjectSettingSystemType system;
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> serie = NewSerie(L"A");
    const IProjectSettingMEPMaterialSerie* raw = serie.get();
    // The handle is emptied although it is passed without std::move, so its address had to be read
    // first.
    system.AddSystemMaterialSerie(serie);
    EXPECT_FALSE(serie);
    AddSeries(system, {L"B", L"C"});
    ASSERT_EQ(system.GetSystemMaterialSerieList().size(), 3u);
    EXPECT_EQ(system.GetSystemMaterialSerieList()[0], raw);

    test::RecordingScope recording;
    // Deletes by position: removing row 1 of A, B, C leaves A, C in their old order.
    system.DeleteSystemMaterialSerie(1);
    EXPECT_TRUE(recording.Warnings().empty());
    EXPECT_EQ(SerieNames(system), (std::vector<std::wstring>{L"A", L"C"}));
    system.ClearMaterialSerie();
    EXPECT_TRUE(system.GetSystemMaterialSerieList().empty());
}

TEST(SystemType, DeleteSystemMaterialSerieWarnsOnBadRows) {
    struct Case {
        int series;
        int row;
        const wchar_t* message;
    };
    const Case cases[] = {
        {0, 0, L"m_SystemMaterialSerieList is empty"},
        {3, 3, L"index row exceeds m_SystemMaterialSerieList"},
        {3, -1, L"index row exceeds m_SystemMaterialSerieList"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ProjectSettingSystemType system;
        // Adds the series one at a time, so zero series means the list stays empty and the first
        // case meets the emptiness warning.
        for (int i = 0; i < c.series; ++i) AddSeries(system, {L"S"});
        test::RecordingScope recording;
        system.DeleteSystemMaterialSerie(c.row);
        EXPECT_EQ(recording.WarningMessages(), std::vector<std::wstring>{c.message});
        EXPECT_EQ(recording.Warnings().at(0).function, L"duvo::ProjectSettingSystemType::DeleteSystemMaterialSerie");
        // A refused deletion must not touch the list.
        EXPECT_EQ(system.GetSystemMaterialSerieList().size(), static_cast<std::size_t>(c.series));
    }
}

TEST(SystemType, EmptySerieHandlesAreKeptButLeftOutOfTheList) {
    ProjectSettingSystemType system;
    AddSeries(system, {L"A"});
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> none;
    system.AddSystemMaterialSerie(none);
    // The same empty handle can be passed twice, and each call adds a row. The rows are now A at
    // 0, empty at 1 and 2, and B at 3.
    system.AddSystemMaterialSerie(none);
    AddSeries(system, {L"B"});

    test::RecordingScope recording;
    EXPECT_EQ(SerieNames(system), (std::vector<std::wstring>{L"A", L"B"}));
    // One reading of the list gives one warning per empty row. The text holds the letters [i] as
    // they stand, so it does not tell which row was empty.
    EXPECT_EQ(recording.WarningMessages(),
              (std::vector<std::wstring>{L"m_SystemMaterialSerieList[i]为空", L"m_SystemMaterialSerieList[i]为空"}));
    // The empty slots still count as rows.
    system.DeleteSystemMaterialSerie(3);
    // Row 3 was B, although B stood at index 1 of the returned list. Positions in that list cannot
    // be used for deletion once empty rows exist.
    EXPECT_EQ(SerieNames(system), (std::vector<std::wstring>{L"A"}));
}

TEST(SystemType, CableSpecTypesAreKeyedByTheirNameAndTheFirstOneWins) {
    ProjectSettingSystemType system;
    tesk::OwnerPtr<IProjectSettingSizeModule> first = NewCableModule(L"YJV");
    const IProjectSettingSizeModule* rawFirst = first.get();
    system.AddCableSpecType(std::move(first));
    // The name is already taken, so this module is not stored and the first one stays, as the
    // address check below confirms.
    system.AddCableSpecType(NewCableModule(L"YJV"));
    system.AddCableSpecType(NewCableModule(L"BV"));

    const auto list = system.GetCableSpecTypeList();
    ASSERT_EQ(list.size(), 2u);
    // The list is ordered by name and not by time of adding, so BV comes before YJV.
    EXPECT_EQ(list.begin()->first, L"BV");
    EXPECT_EQ(list.at(L"YJV"), rawFirst);

    system.DeleteCableSpecType(L"BV");
    // Deleting an unknown name changes nothing: only BV is gone and one entry is left.
    system.DeleteCableSpecType(L"absent");
    EXPECT_EQ(system.GetCableSpecTypeList().size(), 1u);
    system.ClearCableSpecTypeList();
    EXPECT_TRUE(system.GetCableSpecTypeList().empty());
}

TEST(SystemType, EmptyCableSpecTypeIsRefusedWithAWarning) {
    ProjectSettingSystemType system;
    test::RecordingScope recording;
    // An empty handle has no module to read a name from, so nothing is stored.
    system.AddCableSpecType({});
    EXPECT_TRUE(system.GetCableSpecTypeList().empty());
    EXPECT_EQ(recording.WarningMessages(), std::vector<std::wstring>{L"cableSizeModule为空"});
    EXPECT_EQ(recording.Warnings().at(0).function, L"duvo::ProjectSettingSystemType::AddCableSpecType");
}

TEST(SystemType, RenamedCableModuleIsListedUnderItsPresentName) {
    ProjectSettingSystemType system;
    tesk::OwnerPtr<IProjectSettingSizeModule> module = NewCableModule(L"YJV");
    // A pointer that allows changes is kept, because the module is renamed after the system has
    // taken it over.
    IProjectSettingSizeModule* raw = module.get();
    system.AddCableSpecType(std::move(module));
    std::wstring renamed = L"VV";
    raw->SetCableSpecTypeName(renamed);

    const auto list = system.GetCableSpecTypeList();
    // The returned list is keyed by the names the modules have now, while the system still files
    // this one under YJV.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.begin()->first, L"VV");
    // Deletion still goes by the name the module was added under.
    system.DeleteCableSpecType(L"VV");
    // VV is shown in the list but is not the stored key, so that deletion removed nothing.
    EXPECT_EQ(system.GetCableSpecTypeList().size(), 1u);
    system.DeleteCableSpecType(L"YJV");
    EXPECT_TRUE(system.GetCableSpecTypeList().empty());
}

}  // namespace
}  // namespace duvo
