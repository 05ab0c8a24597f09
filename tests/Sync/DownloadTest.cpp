// The download against a scripted loopback service: full and incremental
// change data land in the file, the binary-file folder and the combined-product
// database; every failure leaves all of them byte for byte as they were.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base64.h"
#include "ChangeStatusLog.h"
#include "CollaborationProjectSettingForPS.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoCombinedProduct.h"
#include "DuvoComponentSqlUtil.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "FileHeader.h"
#include "LoopbackHttpServer.h"
#include "MepTabulaUtil.h"
#include "RecoverDataInfo.h"
#include "SyncTestSupport.h"
#include "tesk/FileUtility.h"
#include "tesk/IProgressReporter.h"
#include "tesk/StringUtil.h"

namespace {

using namespace duvo;
using Json = web::json::value;

// Downloads scripted change data into a temporary folder and checks the settings file, the
// binary-file folder, the combined-product database and the notices shown. Row builders make
// complete cloud rows, ChangeData puts them into an add and a del side, and Script sets the three
// answers a download asks for: cloud version, changes since the local version, and work units.
// DownloadVersion3 runs a full download from version 0 and is the starting point for the
// incremental tests. Failure tests take the bytes of the whole folder first and compare them
// afterwards.
class ProgressRecorder : public tesk::IProgressReporter {
public:
    void ReportProgress(double percent) override { values.push_back(percent); }
    std::vector<double> values;
};

// The data text goes in as it is, so it has to be valid JSON: "-1" gives the number -1 as data,
// not a string.
std::string Envelope(const std::string& dataJson) {
    return "{\"code\":\"10000\",\"data\":" + dataJson + "}";
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    return bytes.str();
}

// Every file below a folder with its bytes; what must not change on a failure.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // With the error code, a folder that does not exist gives the end iterator and so an empty
    // map, which the failed full download counts on.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->is_regular_file()) files[it->path().string()] = ReadBytes(it->path());
    }
    return files;
}

// Id and name are pasted into the JSON text without escaping, so they must hold no quotes or
// backslashes. The row is complete; failure cases take one key away and so know what made it fail.
Json SystemTypeRow(const std::string& id, const std::string& name) {
    return test::Parse(R"({"ID": ")" + id + R"(", "systemType": ")" + name +
                       R"(", "code": "C1", "description": "d", "systemCategory": 3, "CreateTime": 1700000000,
        "fittingIds": []})");
}

Json SerieRow(const std::string& id, const std::string& name) {
    return test::Parse(R"({"ID": ")" + id + R"(", "name": ")" + name +
                       R"(", "CreateTime": 1700000000, "minSize": 15.0, "maxSize": 300.0, "preferredConnect": 1,
        "PipeSegmentId": "", "parentID": "", "connective": -1})");
}

Json MaterialNode(const std::string& id, const std::string& name) {
    return test::Parse(R"({"ID": ")" + id + R"(", "groupName": "MaterialSeries", "text": ")" + name +
                       R"(", "CreateTime": 1700000000, "parentID": "", "content": {}})");
}

Json CircuitTemplateRow(const std::string& id) {
    return test::Parse(R"({"ID": ")" + id + R"(", "SystemClassification": 5, "SystemTypeId": "st-e",
        "SwitchComponentId1": "s1", "SwitchComponentId2": "s2", "SwitchComponentId3": "s3",
        "SwitchComponentType1": "t1", "SwitchComponentType2": "t2", "SwitchComponentType3": "t3", "Phase": 3,
        "ProtectionMaterial": "pm", "WireType": "wt", "WireSpec": "ws", "WireCountStr": "4", "ConduitType": "ct",
        "ConduitSizeDN": 20, "IsApply": 1, "LayingMode": "SC"})");
}

// The list needs at least one component: the same row with an empty list is one of the failure
// cases.
Json CombinationRow(const std::string& id) {
    return test::Parse(R"({"ID": ")" + id + R"(", "Name": "喷头组", "Spacing": 3600,
        "List": [{"CategoryStandardCode": "16302510", "ComponentId": "c-1", "ComponentTypeId": "t-1"}]})");
}

// Built through the JSON value and not from text, so file names with a tab or a zero byte are
// escaped properly. The length counts the raw bytes, not the Base64 text: 8 bytes give length 8
// and 12 characters of data.
Json BinaryRow(const std::string& name, const std::string& bytes) {
    Json row = Json::object();
    row["fileName"] = Json::string(name);
    row["length"] = static_cast<int>(bytes.size());
    row["data"] = Json::string(
        base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size())));
    return row;
}

Json Rows(std::vector<Json> rows) {
    return Json::array(std::move(rows));
}

// Both sides are always set, empty or not, since change data without del counts as a failure.
Json ChangeData(Json add, Json del) {
    Json data = Json::object();
    data["add"] = std::move(add);
    data["del"] = std::move(del);
    return data;
}

// Change data of every kind the full download writes.
Json FullAdd() {
    Json add = Json::object();
    add["ConfigTree"] = Rows({MaterialNode("mat-1", "钢")});
    add["PipeSystemType"] = Rows({SystemTypeRow("st-1", "给水"), SystemTypeRow("st-2", "排水")});
    add["PipeType"] = Rows({SerieRow("se-1", "钢管")});
    add["CircuitTemplate"] = Rows({CircuitTemplateRow("ct-1")});
    add["Combination_16302510"] = Rows({CombinationRow("cp-1")});
    // The explicit length of 8 keeps the leading zero byte, at which a plain C string would end;
    // the bytes also show that the file is not treated as text.
    add["BinaryTable"] = Rows({BinaryRow("logo.bin", std::string("\x00\x01\xff rest", 8))});
    return add;
}

class DownloadTest : public test::SyncTest {
protected:
    void SetUp() override {
        DuvoUserSessionUtils::SetSignedInUser(L"user-1", L"token-1");
        DuvoZalConfigUtil::SetCurrentEnv(L"");
        DuvoVersionUtils::SetProductVersion(L"2.4.0");
        // proj-1 and ds-1 are the ids in the request paths that Script answers; other values here
        // would leave the requests without their answers.
        CollaborationProjectSettingForPS::Configure({m_server.WideBaseUrl(), 10, L"proj-1", L"ds-1"});
        ASSERT_TRUE(DuvoCategoryInfoUtilsHandler::Load(test::SourcePath("data/categories.txt").wstring()));
        // These ids live in a shared instance and would otherwise carry over from an earlier test.
        MepTabulaUtil::Get().m_recoverSystemTypeRecordIds.clear();
    }
    void TearDown() override {
        DuvoCategoryInfoUtilsHandler::Reset();
        CollaborationProjectSettingForPS::Unconfigure();
    }

    std::filesystem::path DataFile() const { return m_dir.File("project") / "settings.zset"; }
    std::wstring DataPath() const { return tesk::StringUtil::FromUtf8(DataFile().string()); }
    std::wstring LogPath() const { return LocalChangeStatusPath(DataPath()); }
    std::filesystem::path Folder() const { return m_dir.File("files"); }
    std::wstring FolderPath() const { return m_dir.WFile("files"); }
    std::wstring ProductDb() const { return m_dir.WFile("combined.db"); }

    // The service answers: cloud version, change data since localVersion, work units.
    void Script(int cloudVersion, int localVersion, const Json& data, const std::string& workUnits = "[]") {
        m_server.AnswerPath("/api/GetVersion/proj-1", ScriptedResponse(Envelope(std::to_string(cloudVersion))));
        // The local version is part of the path, so these changes are served just to a download
        // that starts from it: Script(4, 3, data) answers a file at version 3 with the way to
        // version 4.
        m_server.AnswerPath("/api/DownloadVersion/proj-1/" + std::to_string(localVersion),
                            ScriptedResponse(Envelope(data.serialize())));
        m_server.AnswerPath("/api/workunit/downloadData/ds-1", ScriptedResponse(Envelope(workUnits)));
    }
    static test::ScriptedResponse ScriptedResponse(const std::string& body) {
        return test::ScriptedResponse::Json(body);
    }

    bool Download(tesk::IProgressReporter* reporter = nullptr, RecoverDataInfo* info = nullptr,
                  bool writeTimePoint = false) {
        // False covers a failure as well as a file already at the cloud version; the notice tells
        // the two apart, with type 2 for the one and type 0 for the other.
        return MepTabulaUtil::SyncDataFromCloud(writeTimePoint, reporter, DataPath(), DdtPath(), ProductDb(),
                                                FolderPath(), info);
    }

    int HeaderVersion() const {
        bool changes = false;
        return MepTabulaUtil::GetLocalVersion(DataPath(), DdtPath(), changes);
    }

    std::vector<std::wstring> Notices() const {
        std::vector<std::wstring> texts;
        // Type and text go into one string, as in 0:载入成功！ or 2:载入失败了！, and comparing the whole
        // list also catches a second notice.
        for (const auto& n : m_recorders.Notifications()) texts.push_back(std::to_wstring(n.type) + L":" + n.text);
        return texts;
    }

    // A file at cloud version 3 with settings of every kind.
    void DownloadVersion3() {
        // No file exists yet, so the download asks from version 0 and is a full one.
        Script(3, 0, ChangeData(FullAdd(), Json::object()));
        ASSERT_TRUE(Download());
        ASSERT_EQ(HeaderVersion(), 3);
        m_recorders.Clear();
    }

    // Everything a failure must leave alone.
    std::map<std::string, std::string> Everything() const {
        // The settings file, the binary files and the product database all lie under this folder,
        // so a staged file left behind shows up as well as a changed byte.
        auto all = FolderBytes(m_dir.Path());
        return all;
    }

    test::LoopbackHttpServer m_server;
};

TEST_F(DownloadTest, FullDownloadIntoANewFileWritesEveryKind) {
    Script(3, 0, ChangeData(FullAdd(), Json::object()));
    ProgressRecorder progress;
    ASSERT_TRUE(Download(&progress, nullptr, true));

    EXPECT_EQ(HeaderVersion(), 3);
    EXPECT_FALSE(MepTabulaUtil::GetLastUpdateTimePoint(DataPath(), DdtPath()).empty());
    EXPECT_EQ(Ids(DataPath(), "SYS"), (std::vector<std::wstring>{L"st-1", L"st-2"}));
    EXPECT_EQ(Ids(DataPath(), "SMS"), std::vector<std::wstring>{L"se-1"});
    EXPECT_EQ(Ids(DataPath(), "MTS"), std::vector<std::wstring>{L"mat-1"});
    EXPECT_EQ(test::SnapshotText(Snapshot(DataPath(), "CRT", L"ct-1"), 1521), L"SC");
    std::vector<DuvoCombinedProduct> products;
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadCombinedProductList(ProductDb(), L"16302510", products));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].ID, L"cp-1");
    EXPECT_EQ(products[0].List.size(), 1u);
    EXPECT_EQ(ReadBytes(Folder() / "logo.bin"), std::string("\x00\x01\xff rest", 8));
    // Nothing staged is left beside the file.
    EXPECT_EQ(FolderBytes(Folder()).size(), 1u);
    // Downloaded rows are no local changes: noted in the log, they would go back up with the next
    // upload.
    EXPECT_FALSE(tesk::FileInfo(LogPath()).Exists());
    EXPECT_EQ(progress.values, (std::vector<double>{16, 24, 32, 40, 48, 80}));
    EXPECT_EQ(Notices(), std::vector<std::wstring>{L"0:载入成功！"});
}

TEST_F(DownloadTest, IncrementalDownloadDeletesThenAddsEveryTable) {
    DownloadVersion3();
    // Rows to delete carry little more than their key: the ID, or fileName for a binary file.
    Json del = test::Parse(R"({"PipeSystemType": [{"ID": "st-2"}], "PipeType": [{"ID": "se-1"}],
        "ConfigTree": [{"ID": "mat-1", "groupName": "MaterialSeries", "parentID": ""}],
        "CircuitTemplate": [{"ID": "ct-1"}], "Combination_16302510": [{"ID": "cp-1"}],
        "BinaryTable": [{"fileName": "logo.bin"}]})");
    Json add = Json::object();
    // st-1 is in add without being in del, so the stored record is overwritten and not doubled.
    add["PipeSystemType"] = Rows({SystemTypeRow("st-1", "给水二")});
    add["ConfigTree"] = Rows({MaterialNode("mat-2", "铜")});
    add["PipeType"] = Rows({SerieRow("se-2", "铜管")});
    add["BinaryTable"] = Rows({BinaryRow("new.bin", "new")});
    Script(4, 3, ChangeData(add, del));
    ProgressRecorder progress;
    ASSERT_TRUE(Download(&progress)) << testing::PrintToString(m_recorders.LogLines());

    EXPECT_EQ(HeaderVersion(), 4);
    EXPECT_EQ(Ids(DataPath(), "SYS"), std::vector<std::wstring>{L"st-1"});
    EXPECT_EQ(test::SnapshotText(Snapshot(DataPath(), "SYS", L"st-1"), 1601), L"给水二");
    EXPECT_EQ(Ids(DataPath(), "SMS"), std::vector<std::wstring>{L"se-2"});
    EXPECT_EQ(Ids(DataPath(), "MTS"), std::vector<std::wstring>{L"mat-2"});
    EXPECT_TRUE(Ids(DataPath(), "CRT").empty());
    std::vector<DuvoCombinedProduct> products;
    DuvoComponentSqlUtil::ReadCombinedProductList(ProductDb(), L"16302510", products);
    EXPECT_TRUE(products.empty());
    EXPECT_FALSE(std::filesystem::exists(Folder() / "logo.bin"));
    EXPECT_EQ(ReadBytes(Folder() / "new.bin"), "new");
    // From 16 in steps of 8 to 80, then the closing 80 once more. A full download goes from 48
    // straight to 80, and one without changes from 16.
    EXPECT_EQ(progress.values, (std::vector<double>{16, 24, 32, 40, 48, 56, 64, 72, 80, 80}));
}

TEST_F(DownloadTest, EmptyChangeDataBringsTheHeaderToTheCloudVersion) {
    DownloadVersion3();
    Script(5, 3, ChangeData(Json::object(), Json::object()));
    ProgressRecorder progress;
    EXPECT_TRUE(Download(&progress));
    // The version moves although no row came; otherwise the next download would ask for the same
    // range again.
    EXPECT_EQ(HeaderVersion(), 5);
    EXPECT_EQ(Ids(DataPath(), "SYS").size(), 2u);
    EXPECT_EQ(progress.values, (std::vector<double>{16, 80}));
}

TEST_F(DownloadTest, AtTheCloudVersionNothingIsFetched) {
    DownloadVersion3();
    m_server.ClearRequests();
    Script(3, 3, ChangeData(Json::object(), Json::object()));
    EXPECT_FALSE(Download());
    EXPECT_EQ(Notices(), std::vector<std::wstring>{L"0:配置载入成功！"});
    EXPECT_EQ(m_server.RequestCount(), 1u);
}

// Each failure: false, the failure notice, and not one byte changed anywhere.
TEST_F(DownloadTest, EveryFailureLeavesEverythingAsItWas) {
    struct Case {
        const char* name;
        Json add;
        Json del;
        const wchar_t* notice = L"2:载入失败了！";
    };
    const auto one = [](const char* table, Json row) {
        Json side = Json::object();
        side[table] = Rows({std::move(row)});
        return side;
    };
    // A good table and a good first row come before the series row without a name, so rows that
    // were fine must be taken back or not written at all.
    Json goodAndBad = Json::object();
    goodAndBad["PipeSystemType"] = Rows({SystemTypeRow("st-9", "新")});
    goodAndBad["PipeType"] = Rows({SerieRow("se-9", "x"), test::WithoutKey(SerieRow("se-8", "y"), "name")});
    // Each case breaks one thing. The second Base64 text is eA== twice: the encoding of x with
    // more data after its padding, which a lenient decoder may let through.
    const std::vector<Case> cases = {
        {"system type row", one("PipeSystemType", test::WithoutKey(SystemTypeRow("st-9", "x"), "systemType")),
         Json::object()},
        {"serie row after a good table", goodAndBad, Json::object()},
        {"material node", one("ConfigTree", test::WithoutKey(MaterialNode("mat-9", "x"), "parentID")), Json::object()},
        {"size node", one("ConfigTree", test::Parse(R"({"ID": "d", "groupName": "ductSeriesType", "text": "x",
            "CreateTime": 1, "parentID": "", "content": {"shape": "round"}})")),
         Json::object()},
        {"circuit template row", one("CircuitTemplate", test::WithoutKey(CircuitTemplateRow("ct-9"), "LayingMode")),
         Json::object()},
        {"combined product row", one("Combination_16302510", test::With(CombinationRow("cp-9"), "List", Rows({}))),
         Json::object()},
        {"invalid Base64", one("BinaryTable", test::With(BinaryRow("x.bin", "x"), "data", test::Text(L"@@@="))),
         Json::object()},
        {"Base64 with data after its padding",
         one("BinaryTable", test::With(BinaryRow("x.bin", "x"), "data", test::Text(L"eA==eA=="))), Json::object()},
        {"deleted row without id", Json::object(), one("PipeSystemType", test::Parse(R"({"name": "st-1"})"))},
        {"throw inside the apply: a table that is no array", test::Parse(R"({"ConfigTree": {"ID": "x"}})"),
         Json::object()},
        {"deleted table that is no array", Json::object(), test::Parse(R"({"PipeType": "se-1"})")},
        {"work unit table", Json::object(), Json::object()},
    };
    DownloadVersion3();
    const auto before = Everything();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here the change data is fine and empty, which would succeed by itself; the work units
        // come as an object instead of an array.
        Script(4, 3, ChangeData(c.add, c.del), std::string(c.name) == "work unit table" ? "{}" : "[]");
        EXPECT_FALSE(Download());
        EXPECT_EQ(Notices(), std::vector<std::wstring>{c.notice});
        EXPECT_EQ(Everything(), before);
        EXPECT_EQ(HeaderVersion(), 3);
        m_recorders.Clear();
    }
}

TEST_F(DownloadTest, FailedRequestsChangeNothing) {
    DownloadVersion3();
    const auto before = Everything();
    struct Case {
        const char* name;
        std::string versionAnswer;
        std::string dataAnswer;
        const wchar_t* notice;
    };
    // The first two stop at the version answer, so their change data is left empty. A version of
    // -1 has a notice of its own.
    const Case cases[] = {
        {"version refused", R"({"code":"10001","data":null})", "", L"2:获取云端配置版本失败！"},
        {"cloud not initialised", Envelope("-1"), "", L"2:获取云端配置版本失败,云端配置未做初始化！"},
        {"change data refused", Envelope("4"), R"({"code":"10001","data":null})", L"2:获取数据失败！"},
        {"change data without del", Envelope("4"), Envelope(R"({"add":{}})"), L"2:载入失败了！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.AnswerPath("/api/GetVersion/proj-1", ScriptedResponse(c.versionAnswer));
        m_server.AnswerPath("/api/DownloadVersion/proj-1/3", ScriptedResponse(c.dataAnswer));
        EXPECT_FALSE(Download());
        EXPECT_EQ(Notices(), std::vector<std::wstring>{c.notice});
        EXPECT_EQ(Everything(), before);
        m_recorders.Clear();
    }
}

TEST_F(DownloadTest, AFailedFullDownloadLeavesNoFileBehind) {
    Json add = FullAdd();
    // One bad series row among otherwise good tables; neither the settings file nor the product
    // database may be created for it.
    add["PipeType"] = Rows({test::WithoutKey(SerieRow("se-1", "x"), "name")});
    Script(3, 0, ChangeData(add, Json::object()));
    EXPECT_FALSE(Download());
    EXPECT_FALSE(std::filesystem::exists(DataFile()));
    EXPECT_TRUE(FolderBytes(Folder()).empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("combined.db")));
}

TEST_F(DownloadTest, FileNamesThatLeaveTheFolderAreRefused) {
    DownloadVersion3();
    const auto before = Everything();
    // Both kinds of separator, a drive colon, control characters and an embedded zero byte are
    // refused, whether or not the running platform gives them a meaning. The zero byte needs the
    // explicit length, or the name would be just a.
    const std::string names[] = {"",    ".",    "..",    "../escape.bin",        "sub/x.bin", "..\\x.bin",
                                 "c:x", "a\tb", "a\x1f", std::string("a\0b", 3), "/abs.bin"};
    for (const std::string& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        for (const char* side : {"add", "del"}) {
            Json table = Json::object();
            table["BinaryTable"] = Rows({BinaryRow(name, "evil")});
            Script(4, 3,
                   std::string(side) == "add" ? ChangeData(table, Json::object()) : ChangeData(Json::object(), table));
            EXPECT_FALSE(Download());
            EXPECT_EQ(Everything(), before);
            EXPECT_FALSE(std::filesystem::exists(m_dir.File("escape.bin")));
            m_recorders.Clear();
        }
    }
}

TEST_F(DownloadTest, LocalChangesStopAnIncrementalDownloadAndSurviveAFullOne) {
    DownloadVersion3();
    ASSERT_TRUE(
        MepTabulaUtil::WriteLocalChangeStatus(DataPath(), DdtPath(), "SYS", L"st-1", LocalChangeStatus_Edited, 1, 2));
    const auto before = Everything();
    // The cloud removes the very record that has a local edit. The download has to stop, since
    // applying the removal would lose the edit; the version stays at 3.
    Script(
        4, 3,
        ChangeData(test::Parse(R"({"PipeSystemType": []})"), test::Parse(R"({"PipeSystemType": [{"ID": "st-1"}]})")));
    EXPECT_FALSE(Download());
    EXPECT_EQ(Everything(), before);

    // A full download (no version yet) spares the locally changed record.
    ASSERT_TRUE(MepTabulaUtil::SetLocalVersion(DataPath(), DdtPath(), 0));
    Json add = Json::object();
    add["PipeSystemType"] = Rows({SystemTypeRow("st-3", "新")});
    Script(4, 0, ChangeData(add, Json::object()));
    ASSERT_TRUE(Download());
    // st-2 and the series are gone because the full data does not list them; st-1 is not listed
    // either and stays for its local note.
    EXPECT_EQ(Ids(DataPath(), "SYS"), (std::vector<std::wstring>{L"st-1", L"st-3"}));
    EXPECT_TRUE(Exists(LogPath(), "SYS", L"st-1"));
    EXPECT_TRUE(Ids(DataPath(), "SMS").empty());
}

TEST_F(DownloadTest, RecoveryReCreatesRemovedSystemTypesTheModelUses) {
    DownloadVersion3();
    // Two removed versions of st-1, the older listed first: version 2 has to be picked over
    // version 1, so its name is the one found below.
    Json old1 = test::With(SystemTypeRow("st-1", "旧"), "version", Json::number(2));
    Json older1 = test::With(SystemTypeRow("st-1", "更旧"), "version", Json::number(1));
    Json old2 = test::With(SystemTypeRow("st-2", "旧二"), "version", Json::number(2));
    Json del = Json::object();
    del["PipeSystemType"] = Rows({older1, old1, old2});
    Json add = Json::object();
    // st-2 in both add and del is an edit, not a removal, so there is nothing to recover even
    // though the model uses it.
    add["PipeSystemType"] = Rows({SystemTypeRow("st-2", "云端改")});
    Script(4, 3, ChangeData(add, del), R"([{"dataStatus": 1, "dataId": "w-1"}, {"dataStatus": 2, "dataId": "w-2"}])");
    RecoverDataInfo info;
    // Written in capitals to show that ids match regardless of letter case.
    info.m_instantiatedSystemTypeIds = {L"ST-1", L"st-2"};
    ASSERT_TRUE(Download(nullptr, &info));

    EXPECT_TRUE(info.m_recovered);
    EXPECT_EQ(test::SnapshotText(Snapshot(DataPath(), "SYS", L"st-1"), 1601), L"旧");
    // The cloud's edit stays: a row in add is never reverted.
    EXPECT_EQ(test::SnapshotText(Snapshot(DataPath(), "SYS", L"st-2"), 1601), L"云端改");
    // The cloud no longer has st-1, so its return is noted as a local change for the next upload,
    // and the list below lets that upload put it among the recovered rows.
    EXPECT_EQ(Ids(LogPath(), "SYS"), std::vector<std::wstring>{L"st-1"});
    EXPECT_EQ(MepTabulaUtil::Get().m_recoverSystemTypeRecordIds, std::vector<std::wstring>{L"st-1"});
    // A second, separate list: data ids from the work units, of which the one with dataStatus 1 is
    // taken and w-2 is not.
    EXPECT_EQ(CollaborationProjectSettingForPS::Instance()->GetRecoverSystemTypeRecordIds(),
              std::vector<std::wstring>{L"w-1"});
    EXPECT_EQ(HeaderVersion(), 4);
}

TEST_F(DownloadTest, OutsideContentThatCannotBeStoredKeepsTheOldVersionForARetry) {
    DownloadVersion3();
    Json add = Json::object();
    add["PipeSystemType"] = Rows({SystemTypeRow("st-5", "新")});
    add["Combination_16302510"] = Rows({CombinationRow("cp-5")});
    Script(4, 3, ChangeData(add, Json::object()));
    // The component database cannot be written: a folder stands in its place.
    std::filesystem::remove(m_dir.File("combined.db"));
    // A database file cannot be opened where a folder has that name, so storing the product row
    // fails while the settings row is good.
    std::filesystem::create_directory(m_dir.File("combined.db"));
    EXPECT_FALSE(Download());
    EXPECT_EQ(Notices(), std::vector<std::wstring>{L"2:载入失败了！"});
    // Only the version is checked here, not the bytes: with 3 still stored, the next download asks
    // for the same changes again.
    EXPECT_EQ(HeaderVersion(), 3);

    // The next download applies the same rows again and gets through.
    std::filesystem::remove(m_dir.File("combined.db"));
    m_recorders.Clear();
    ASSERT_TRUE(Download());
    EXPECT_EQ(HeaderVersion(), 4);
    EXPECT_TRUE(Exists(DataPath(), "SYS", L"st-5"));
    std::vector<DuvoCombinedProduct> products;
    ASSERT_TRUE(DuvoComponentSqlUtil::ReadCombinedProductList(ProductDb(), L"16302510", products));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].ID, L"cp-5");
}

}  // namespace
