#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "DataSetFilePath.h"
#include "DuvoDataSetEnums.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IDuvoProjectSettingCircuitTemplate.h"
#include "IProjectSettingConnectionSerie.h"
#include "IProjectSettingMEPMaterialSerie.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "IProjectSettingSizeModule.h"
#include "IProjectSettingSystemMaterialSerie.h"
#include "IProjectSettingSystemType.h"
#include "RecoverDataInfo.h"
#include "tesk/StringUtil.h"

namespace {

using namespace duvo;

// Only the id is kept. The other setters drop their argument and the getters answer fixed values,
// because the tests tell one created material from another by id alone.
class FakeMaterial : public IProjectSettingMaterial {
public:
    explicit FakeMaterial(std::wstring id) : m_id(std::move(id)) {}
    tesk::OwnerPtr<IProjectSettingMaterial> Clone() const override { return {}; }
    std::wstring GetId() const override { return m_id; }
    void SetId(std::wstring& id) override { m_id = id; }
    std::wstring GetName() const override { return {}; }
    void SetName(std::wstring&) override {}
    DuvoProjectSettingMEPObjectType GetMEPType() const override { return MEPObjectType_Pipe; }
    void SetMEPType(DuvoProjectSettingMEPObjectType) override {}
    MEPDisciplineId GetDisciplineId() const override { return MEPDiscipline_Plumbing; }
    void SetDisciplineId(MEPDisciplineId) override {}
    std::int64_t GetCreateTime() const override { return 0; }
    void SetCreateTime(std::int64_t) override {}

private:
    std::wstring m_id;
};

class FakeGroup : public IProjectSettingMEPMaterialSerieGroup {
public:
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> Clone() const override { return {}; }
    std::wstring GetId() const override { return L"fake-group"; }
    void SetId(std::wstring&) override {}
    std::wstring GetName() const override { return {}; }
    void SetName(std::wstring&) override {}
    DuvoProjectSettingMEPObjectType GetMEPType() const override { return MEPObjectType_Pipe; }
    void SetMEPType(DuvoProjectSettingMEPObjectType) override {}
    MEPDisciplineId GetDisciplineId() const override { return MEPDiscipline_Plumbing; }
    void SetDisciplineId(MEPDisciplineId) override {}
    std::int64_t GetCreateTime() const override { return 0; }
    void SetCreateTime(std::int64_t) override {}
};

// Published for the life of a scope in place of an add-in.
class FakeFactory : public IDuvoDataSetFactory {
public:
    // Keep one instance alive at a time. The slot holds a single pointer and the destructor writes
    // null instead of putting back an earlier factory, so a nested instance would empty the slot
    // under the outer one.
    FakeFactory() { IDuvoDataSetFactory::m_pFactory = this; }
    // Copying is barred because a copy would not publish itself, yet its destructor would still
    // clear the slot while the original is alive.
    FakeFactory(const FakeFactory&) = delete;
    FakeFactory& operator=(const FakeFactory&) = delete;
    ~FakeFactory() override { IDuvoDataSetFactory::m_pFactory = nullptr; }

    tesk::OwnerPtr<IDuvoDataset> CreateDataset(std::wstring, std::wstring, std::wstring, std::wstring) override {
        return {};
    }
    tesk::OwnerPtr<IProjectSettingSizeModule> CreateSizeModule() override {
        ++calls;
        return {};
    }
    tesk::OwnerPtr<IProjectSettingMaterial> CreateMaterial() override {
        ++calls;
        // The counter goes up before the id is built, so the first material is "fake-1" and not
        // "fake-0". The other kinds share the counter: a material created after a group would be
        // "fake-2".
        return tesk::OwnerPtr<IProjectSettingMaterial>(new FakeMaterial(L"fake-" + std::to_wstring(calls)));
    }
    tesk::OwnerPtr<IProjectSettingConnectionSerie> CreateConnectionSerie() override {
        ++calls;
        return {};
    }
    tesk::OwnerPtr<IProjectSettingSystemMaterialSerie> CreateSystemMaterialSerie() override {
        ++calls;
        return {};
    }
    tesk::OwnerPtr<IProjectSettingSystemType> CreateSystemType() override {
        ++calls;
        return {};
    }
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerie> CreateMEPMaterialSerie() override {
        ++calls;
        return {};
    }
    tesk::OwnerPtr<IDuvoProjectSettingCircuitTemplate> CreateCircuitTemplate() override {
        ++calls;
        return {};
    }
    tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup> CreateMEPMaterialSerieGroup() override {
        ++calls;
        return tesk::OwnerPtr<IProjectSettingMEPMaterialSerieGroup>(new FakeGroup());
    }

    // Total of the Create calls that arrived, over all kinds except CreateDataset, which leaves it
    // alone. For kinds that answer an empty handle, this is the sole trace that the factory was
    // reached.
    int calls = 0;
};

// dladdr looks up the loaded object that contains the address of the slot and answers 0 when there
// is none. Its file name can be relative, so it is made absolute against the current directory.
// The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::filesystem::path InterfaceLibraryFolder() {
    Dl_info info{};
    EXPECT_NE(dladdr(&IDuvoDataSetFactory::m_pFactory, &info), 0);
    return std::filesystem::absolute(info.dli_fname).lexically_normal().parent_path();
}

// A file that cannot be opened reads as an empty string, just like an empty file. A caller
// comparing two files therefore has to check first that both exist.
std::string ReadAll(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

TEST(FactorySlot, IsEmptyWithoutAnAddin) {
    EXPECT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    EXPECT_EQ(IDuvoDataSetFactory::m_pFactory, nullptr);
}

TEST(FactorySlot, CreateWithoutFactoryGivesEmptyHandles) {
    // Stops the test here if a factory is still published, since the empty handles below would
    // then say nothing about the unpublished case.
    ASSERT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    EXPECT_FALSE(IProjectSettingMaterial::Create());
    EXPECT_FALSE(IProjectSettingMEPMaterialSerieGroup::Create());
    EXPECT_FALSE(IProjectSettingSizeModule::Create());
    EXPECT_FALSE(IProjectSettingConnectionSerie::Create());
    EXPECT_FALSE(IProjectSettingMEPMaterialSerie::Create());
    EXPECT_FALSE(IDuvoProjectSettingCircuitTemplate::Create());
}

TEST(FactorySlot, CreateGoesThroughThePublishedFactory) {
    FakeFactory factory;
    ASSERT_EQ(IDuvoDataSetFactory::Get(), &factory);

    auto first = IProjectSettingMaterial::Create();
    auto second = IProjectSettingMaterial::Create();
    // Both handles must be filled before they are dereferenced, hence ASSERT and not EXPECT.
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->GetId(), L"fake-1");
    EXPECT_EQ(second->GetId(), L"fake-2");

    auto group = IProjectSettingMEPMaterialSerieGroup::Create();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetId(), L"fake-group");

    // Each of the other kinds asks its own slot once.
    EXPECT_FALSE(IProjectSettingSizeModule::Create());
    EXPECT_FALSE(IProjectSettingConnectionSerie::Create());
    EXPECT_FALSE(IProjectSettingMEPMaterialSerie::Create());
    EXPECT_FALSE(IDuvoProjectSettingCircuitTemplate::Create());
    // Two materials, one group and one call for each of the four kinds above: 2 + 1 + 4 = 7. Since
    // those four handles are empty with or without a factory, the total is what proves that their
    // calls were passed on.
    EXPECT_EQ(factory.calls, 7);
}

TEST(FactorySlot, IsEmptyAgainWhenThePublisherWithdraws) {
    { FakeFactory factory; }
    EXPECT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    EXPECT_FALSE(IProjectSettingMaterial::Create());
}

TEST(DefinitionFilePath, IsResolvedOnceFromEnvironmentOrBesideTheLibrary) {
    const char* fromEnv = std::getenv("DUVO_DDT_PATH");
    // An empty variable counts as unset, so the expected path is then the one beside the library.
    if (fromEnv && *fromEnv) {
        EXPECT_EQ(DataSetFilePath::DUVODDTFilePath, tesk::StringUtil::FromUtf8(fromEnv));
        return;
    }
    // The expected path is built from where the library was loaded, so the test holds in whatever
    // folder the build puts it.
    const std::filesystem::path expected = InterfaceLibraryFolder() / "data" / "MepDataSet.ddt";
    EXPECT_EQ(DataSetFilePath::DUVODDTFilePath, tesk::StringUtil::FromUtf8(expected.string()));
    // Not a path into the source tree.
    EXPECT_EQ(DataSetFilePath::DUVODDTFilePath.find(tesk::StringUtil::FromUtf8(DUVO_SOURCE_DIR "/data")),
              std::wstring::npos);
}

TEST(DefinitionFilePath, ShippedDefinitionFileIsCopiedBesideTheLibrary) {
    const std::filesystem::path shipped = std::filesystem::path(DUVO_SOURCE_DIR) / "data" / "MepDataSet.ddt";
    // Without a source file there is nothing to compare, so the test is skipped and not failed.
    if (!std::filesystem::exists(shipped)) GTEST_SKIP() << "no shipped definition file";
    const std::filesystem::path copy = InterfaceLibraryFolder() / "data" / "MepDataSet.ddt";
    // Has to stop the test: a missing copy would read as empty bytes, and the comparison below
    // would report a content difference instead of the missing file.
    ASSERT_TRUE(std::filesystem::exists(copy)) << copy;
    EXPECT_EQ(ReadAll(shipped), ReadAll(copy));
}

TEST(RecoverDataInfo, StartsUnrecoveredAndEmpty) {
    RecoverDataInfo info;
    EXPECT_FALSE(info.m_recovered);
    EXPECT_TRUE(info.m_instantiatedSystemTypeIds.empty());
    info.m_instantiatedSystemTypeIds.insert(L"b");
    info.m_instantiatedSystemTypeIds.insert(L"a");
    info.m_instantiatedSystemTypeIds.insert(L"a");
    // Three inserts of "b", "a", "a" leave two entries, and the first is "a" although "b" went in
    // first: duplicates collapse and iteration is in sorted order.
    EXPECT_EQ(info.m_instantiatedSystemTypeIds.size(), 2u);
    EXPECT_EQ(*info.m_instantiatedSystemTypeIds.begin(), L"a");
}

// Samples values from the start, middle and end of the enumerations. Inserting or removing an
// enumerator shifts those after it that have no explicit value, and a later sample then fails.
TEST(HostEnumerations, HaveTheirFixedValues) {
    EXPECT_EQ(TableId_PlumbingPipeSystemType, 0);
    EXPECT_EQ(TableId_ElectricalSystemType, 3);
    EXPECT_EQ(TableId_PlumbingPipeSizeModule, 7);
    EXPECT_EQ(TableId_PipeConnectionSerie1, 15);
    EXPECT_EQ(TableId_ConduitConnectionSerie, 23);
    EXPECT_EQ(TableId_CircuitTemplate, 32);
    EXPECT_EQ(TableId_HVACPipeMaterial, 35);
    // One past the last table: TableId_HVACPipeMaterial is 35, so the count is 36. A new table
    // appended at the end has to raise this number too.
    EXPECT_EQ(TableId_Count, 36);
    EXPECT_EQ(MEPDiscipline_HVAC, 1);
    EXPECT_EQ(MEPDiscipline_Plumbing, 2);
    EXPECT_EQ(MEPDiscipline_Electrical, 3);
    EXPECT_EQ(MEPObjectType_Pipe, 1);
    EXPECT_EQ(MEPObjectType_ElectricalSystemType, 6);
    EXPECT_EQ(MEPConnector_Duct, 11);
    EXPECT_EQ(MEPConnector_CableTray2, 22);
    EXPECT_EQ(MEPConnector_Conduit, 31);
    EXPECT_EQ(CompareVersion_Undecided, -1);
    EXPECT_EQ(CompareVersion_MergeDue, 3);
    EXPECT_EQ(CompareVersion_CloudNotInitialised, 4);
    // Values read from records are 32-bit and need not be named: a fixed 32-bit
    // underlying type makes every such value one of the enumeration's own.
    static_assert(std::is_same_v<std::underlying_type_t<FittingPartType>, std::int32_t>);
    static_assert(std::is_same_v<std::underlying_type_t<MEPSystemClassification>, std::int32_t>);
    static_assert(std::is_same_v<std::underlying_type_t<RoutingPreferenceRuleGroupType>, std::int32_t>);
}

}  // namespace
