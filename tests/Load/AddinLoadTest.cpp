/*
 * Loads the add-in library at run time and checks what a host sees of it: the factory pointer that
 * appears with the load and disappears with the unload, the functions exported by name, and the
 * objects the factory makes. The test program must not link the library, or the factory would
 * exist before the load. Each test loads first, releases the objects it got and then unloads,
 * because the code behind those objects lives in the library.
 */
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "ICircuitTemplateData.h"
#include "IConnectorData.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoDataset.h"
#include "IMEPMaterialSerieData.h"
#include "IMaterialData.h"
#include "IProjectSettingMEPMaterialSerieGroup.h"
#include "IProjectSettingMaterial.h"
#include "ISizeModuleData.h"
#include "ISystemTypeData.h"

namespace {

using duvo::IDuvoDataSetFactory;

// The add-in is built next to the test executables.
std::string AddinPath() {
    // On Linux this link names the running executable, which makes the result independent of the
    // working directory. If it cannot be read, the folder set at build time is used.
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path folder = ec ? std::filesystem::path(DUVO_BINARY_DIR) / "bin" : self.parent_path();
    return (folder / "libMepDataSet.so").string();
}

// RTLD_NOLOAD returns a handle just when the library is already in memory. That handle counts as a
// further reference, so it must be closed here, or a later Unload would leave the library loaded.
bool IsLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

class AddinLoad : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = AddinPath();
        ASSERT_TRUE(std::filesystem::exists(m_path)) << m_path;
        // Also fails if an earlier test in the same process left the library loaded.
        ASSERT_FALSE(IsLoaded(m_path)) << "the add-in must not be linked into this test";
    }
    // Closes the library when a test stops early. After Unload the handle is null, so it is not
    // closed twice.
    void TearDown() override {
        if (m_handle) dlclose(m_handle);
    }
    // RTLD_NOW resolves the symbols during the load, so an undefined function fails here and not
    // at its first call. Returns null on failure, which the tests check themselves.
    void* Load() {
        m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_handle, nullptr) << dlerror();
        return m_handle;
    }
    void Unload() {
        ASSERT_NE(m_handle, nullptr);
        ASSERT_EQ(dlclose(m_handle), 0) << dlerror();
        m_handle = nullptr;
    }

    std::string m_path;
    void* m_handle = nullptr;
};

TEST_F(AddinLoad, FactoryIsPublishedAtLoadAndWithdrawnAtUnload) {
    EXPECT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    ASSERT_NE(Load(), nullptr);
    EXPECT_NE(IDuvoDataSetFactory::Get(), nullptr);
    EXPECT_EQ(IDuvoDataSetFactory::Get(), IDuvoDataSetFactory::m_pFactory);
    Unload();
    EXPECT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    // dlclose can succeed and merely drop a reference, so its result does not prove that the
    // library is gone.
    EXPECT_FALSE(IsLoaded(m_path)) << "dlclose left the add-in in memory";
}

TEST_F(AddinLoad, EntryPointsAreExportedAndChangeNothing) {
    ASSERT_NE(Load(), nullptr);
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    // dlsym returns a plain pointer without type checks, so the signature written here has to
    // match the exported function.
    auto* initialize = reinterpret_cast<void (*)()>(dlsym(m_handle, "InitializeAddin"));
    auto* uninitialize = reinterpret_cast<void (*)()>(dlsym(m_handle, "UnInitializeAddin"));
    ASSERT_NE(initialize, nullptr);
    ASSERT_NE(uninitialize, nullptr);
    initialize();
    EXPECT_EQ(IDuvoDataSetFactory::Get(), factory);
    uninitialize();
    EXPECT_EQ(IDuvoDataSetFactory::Get(), factory);
}

TEST_F(AddinLoad, Base64CodecIsExportedForTheHost) {
    ASSERT_NE(Load(), nullptr);
    using Encode = std::string (*)(const unsigned char*, unsigned int);
    using Decode = std::string (*)(const std::string&);
    // These are mangled C++ names. They contain the parameter types and the std::string ABI, so
    // changing either in the codec changes the name and dlsym returns null.
    auto* encode = reinterpret_cast<Encode>(dlsym(m_handle, "_Z13base64_encodeB5cxx11PKhj"));
    auto* decode = reinterpret_cast<Decode>(
        dlsym(m_handle, "_Z13base64_decodeRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"));
    ASSERT_NE(encode, nullptr);
    ASSERT_NE(decode, nullptr);
    // The bytes 00 fb ff give the 6-bit values 0, 15, 47 and 63, that is "APv/", and the single
    // 'a' gives "YQ" with two padding signs. The leading zero shows that the length, not a
    // terminator, ends the input.
    const unsigned char bytes[] = {0x00, 0xfb, 0xff, 'a'};
    EXPECT_EQ(encode(bytes, 4), "APv/YQ==");
    // The line break inside the text has to be skipped. The expected string needs its explicit
    // length because it starts with a zero byte.
    EXPECT_EQ(decode("APv/\nYQ=="), std::string(reinterpret_cast<const char*>(bytes), 4));
}

TEST_F(AddinLoad, LoadedFactoryMakesDatasetsAndSettings) {
    ASSERT_NE(Load(), nullptr);
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    ASSERT_NE(factory, nullptr);
    {
        // None of these paths needs to exist: the dataset is still made, keeps its path and starts
        // with empty lists.
        auto dataset = factory->CreateDataset(L"/nonexistent/settings.zset", L"/nonexistent/component.db",
                                              L"/nonexistent/combined.db", L"/nonexistent/binary");
        ASSERT_TRUE(dataset);
        EXPECT_EQ(dataset->GetDatasetFilePath(), L"/nonexistent/settings.zset");
        ASSERT_NE(dataset->GetMaterialData(), nullptr);
        EXPECT_TRUE(dataset->GetMaterialData()->GetMaterialList().empty());
        ASSERT_NE(dataset->GetMEPMaterialSerieData(), nullptr);
        EXPECT_TRUE(dataset->GetMEPMaterialSerieData()->GetSerieGroupList().empty());
        EXPECT_NE(dataset->GetSystemTypeData(), nullptr);
        EXPECT_NE(dataset->GetConnectionSerieData(), nullptr);
        EXPECT_NE(dataset->GetSizeModuleData(), nullptr);
        EXPECT_NE(dataset->GetCircuitTemplateData(), nullptr);

        // The interface library's Create() reaches the loaded add-in.
        auto material = duvo::IProjectSettingMaterial::Create();
        ASSERT_TRUE(material);
        EXPECT_FALSE(material->GetId().empty());
        auto group = duvo::IProjectSettingMEPMaterialSerieGroup::Create();
        ASSERT_TRUE(group);
        EXPECT_NE(group->GetId(), material->GetId());
    }
    // Everything the add-in made is gone before it is unloaded.
    Unload();
    // Without the add-in, Create has to return an empty handle instead of calling into code that
    // is no longer mapped.
    EXPECT_FALSE(duvo::IProjectSettingMaterial::Create());
}

TEST_F(AddinLoad, AddinCanBeLoadedAgainAfterUnload) {
    ASSERT_NE(Load(), nullptr);
    Unload();
    ASSERT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    ASSERT_NE(Load(), nullptr);
    ASSERT_NE(IDuvoDataSetFactory::Get(), nullptr);
    auto material = IDuvoDataSetFactory::Get()->CreateMaterial();
    EXPECT_TRUE(material);
    // Released before Unload, since destroying the object later would run code of a library that
    // has been removed.
    material.reset();
    Unload();
    EXPECT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    EXPECT_FALSE(IsLoaded(m_path));
}

// Uses no fixture, so nothing is loaded here. The first assertion also requires that earlier tests
// in this process withdrew the factory.
TEST(AddinNotLoaded, CreateGivesEmptyHandles) {
    ASSERT_EQ(IDuvoDataSetFactory::Get(), nullptr);
    EXPECT_FALSE(duvo::IProjectSettingMaterial::Create());
    EXPECT_FALSE(duvo::IProjectSettingMEPMaterialSerieGroup::Create());
}

}  // namespace
