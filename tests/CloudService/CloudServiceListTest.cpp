// The local cloud service through the client's reads and plain calls: credentials,
// versions, change data, created/edited/removed lists, combinations, work units, templates.
#include "CloudServiceFixture.h"
#include "DuvoUserSessionUtils.h"
#include "MepProjectSettingHttpUtility.h"

namespace duvo::test {
namespace {

using web::json::value;

// Tries each kind of missing credentials on a creation, a version read, an upload and a download,
// so that reads are covered as well as writes.
TEST_F(CloudServiceTest, MissingCredentialsAreRefusedAndChangeNothing) {
    // Puts the project at version 1, which gives the check after the loop a known value to compare
    // with.
    InitialiseProject();
    const std::string list = std::string("/api/CreateList/") + kProject + "/PipeSystemType";
    value body = value::object();
    body["duvo_version"] = value::string("2.4.0");
    body["rows"] = value::array({SystemTypeRow("st-1", "Water")});
    const struct {
        const char* name;
        Credentials credentials;
    } cases[] = {{"no user id", Credentials::NoUser},
                 {"empty token", Credentials::EmptyToken},
                 {"no headers", Credentials::None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Missing credentials are refused by the HTTP status itself. A malformed request, in
        // contrast, is answered with 200 and a code in the envelope.
        EXPECT_EQ(Call("POST", list, body, c.credentials).status, 401);
        EXPECT_EQ(Call("POST", std::string("/api/GetVersion/") + kProject, std::nullopt, c.credentials).status, 401);
        EXPECT_EQ(Call("POST", std::string("/api/UpLoad/") + kProject, Patch(1), c.credentials).status, 401);
        EXPECT_EQ(
            Call("GET", std::string("/api/workunit/downloadData/") + kDataset, std::nullopt, c.credentials).status,
            401);
    }
    // Read with full credentials. Had one of the refused creations been accepted, the version
    // would have risen above 1.
    EXPECT_EQ(CloudVersion(), 1);

    // The client of a user signed out sends empty credentials: a failure, not a version.
    DuvoUserSessionUtils::SetSignedInUser(L"", L"");
    // Starts from a value that no outcome gives, so the 0 below must have been written by the
    // call. It also tells this failure apart from the -1 of a project that was never initialised.
    int version = 99;
    EXPECT_FALSE(Client().GetVersion(L"proj-1", version));
    EXPECT_EQ(version, 0);
}

TEST_F(CloudServiceTest, KnownUsersOnlyWhenTheServiceIsGivenThem) {
    // SetUp started the service without arguments, so it has to be restarted to be given a user.
    // The two requests below differ in the token alone, which shows that the token decides.
    StartService({"--user", std::string(kServiceUser) + ":" + kServiceToken});
    EXPECT_EQ(Call("POST", "/api/GetVersion/p", std::nullopt, Credentials::WrongToken).status, 401);
    // Project p is never initialised, yet the status is 200: the status speaks for the
    // credentials, not for the state of the project.
    EXPECT_EQ(Call("POST", "/api/GetVersion/p").status, 200);
}

// Follows one project from no version up to 5 and counts which calls raise the number. The steps
// build on each other, so an added or moved call shifts the versions expected after it.
TEST_F(CloudServiceTest, VersionStartsUninitialisedAndRisesWithEveryAcceptedChange) {
    int version = 0;
    // An uninitialised project gives false together with -1.
    EXPECT_FALSE(Client().GetVersion(L"proj-1", version));
    EXPECT_EQ(version, -1);
    // Must run before InitialiseProject: rows for a project without a version are refused with
    // 10002.
    EXPECT_EQ(CreateList("PipeSystemType", {SystemTypeRow("st-1", "Water")}).Code(), "10002");

    InitialiseProject();
    EXPECT_EQ(CloudVersion(), 1);
    InitialiseProject();  // a second template keeps what the project holds
    EXPECT_EQ(CloudVersion(), 1);
    std::wstring rowKey;
    EXPECT_TRUE(Client().GetProjectTemplateRowKey(L"proj-1", rowKey));
    EXPECT_EQ(rowKey, L"159254153455992832");

    // Initialising gave version 1, so this creation gives 2, the edit after it 3 and the removal
    // 4.
    EXPECT_EQ(CreateList("PipeSystemType", {SystemTypeRow("st-1", "Water")}).Data().at("version").as_integer(), 2);
    EXPECT_EQ(EditList("PipeSystemType", {SystemTypeRow("st-1", "Hot water")}).Code(), "10000");
    EXPECT_EQ(RemoveList("PipeSystemType", {"st-1"}).Code(), "10000");
    EXPECT_EQ(CloudVersion(), 4);

    // Re-sent: the same creation, edit and removal change nothing and still succeed.
    EXPECT_EQ(CreateList("DuctType", {SerieRow("se-1", "Steel")}).Code(), "10000");
    // Of these four calls just the first creation changes anything. The row is identical to the
    // one held, the edit brings the same content, and st-1 is already gone, so the version moves
    // from 4 to 5 and stays there.
    EXPECT_EQ(CreateList("DuctType", {SerieRow("se-1", "Steel")}).Code(), "10000");
    EXPECT_EQ(EditList("DuctType", {SerieRow("se-1", "Steel")}).Code(), "10000");
    EXPECT_EQ(RemoveList("PipeSystemType", {"st-1"}).Code(), "10000");
    EXPECT_EQ(CloudVersion(), 5);

    // Path parts come back whole from their encoding: another project, not another endpoint.
    for (const wchar_t* other : {L"proj-1/x", L"proj 1", L"项目"}) {
        // Starts at 0, so that the -1 has to come from the answer. A slash taken as a separator
        // would lead to a longer path, which no endpoint serves; -1 shows that GetVersion was
        // reached with the whole text as the project.
        int otherVersion = 0;
        EXPECT_FALSE(Client().GetVersion(other, otherVersion));
        EXPECT_EQ(otherVersion, -1);
    }
}

// Each change raises the version by one, as the numbers at the line ends say. The reads then start
// at 0, 3, 5 and 6, which covers the full history, a part of it, nothing new and a version that
// does not exist yet.
TEST_F(CloudServiceTest, ChangeDataSinceAVersionHoldsAddedEditedAndRemovedRows) {
    InitialiseProject();
    ASSERT_EQ(CreateList("PipeSystemType", {SystemTypeRow("st-1", "Water"), SystemTypeRow("st-2", "Gas")}).Code(),
              "10000");                                                                                   // 2
    ASSERT_EQ(CreateList("ConfigTree", {MaterialNode("m-1", "MaterialSeries", "PVC")}).Code(), "10000");  // 3
    ASSERT_EQ(EditList("PipeSystemType", {SystemTypeRow("st-1", "Cold water")}).Code(), "10000");         // 4
    ASSERT_EQ(RemoveList("PipeSystemType", {"st-2"}).Code(), "10000");                                    // 5

    // Changes are folded into one result per row: st-1 was created and edited but appears once in
    // add, and st-2 appears in del alone.
    const value full = ChangeDataSince(0);
    EXPECT_EQ(IdsOf(full, "add", "PipeSystemType"), std::vector<std::string>{"st-1"});
    EXPECT_EQ(IdsOf(full, "add", "ConfigTree"), std::vector<std::string>{"m-1"});
    // A row created and removed since keeps its last state in "del", for the recovery.
    EXPECT_EQ(IdsOf(full, "del", "PipeSystemType"), std::vector<std::string>{"st-2"});

    // Covers versions 4 and 5, the edit of st-1 and the removal of st-2. An edited row stands on
    // both sides, with its new state in add and its earlier one in del.
    const value since3 = ChangeDataSince(3);
    EXPECT_EQ(IdsOf(since3, "add", "PipeSystemType"), std::vector<std::string>{"st-1"});
    // The node was created at version 3 itself, so it is not a change since 3, and its table is
    // missing from add altogether.
    EXPECT_FALSE(since3.at("add").has_field("ConfigTree"));
    const value& gone = since3.at("del").at("PipeSystemType");
    // Has to hold before the two rows are read by index below.
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone.at(0).at("systemType").as_string(), "Water");  // st-1 as it stood at version 3
    // The old state carries the version that wrote it, 2 for the creation, not the 3 the question
    // started from.
    EXPECT_EQ(gone.at(0).at("version").as_integer(), 2);
    EXPECT_EQ(gone.at(1).at("ID").as_string(), "st-2");
    EXPECT_EQ(since3.at("del").at("ConfigTree").size(), 0u);  // present whenever "del" holds anything
    EXPECT_EQ(since3.at("add").at("PipeSystemType").at(0).at("systemType").as_string(), "Cold water");

    // Asking from the current version succeeds and gives two empty sides; asking from 6, one
    // beyond it, fails.
    const value none = ChangeDataSince(5);
    EXPECT_EQ(none.at("add").size(), 0u);
    EXPECT_EQ(none.at("del").size(), 0u);
    value ahead;
    EXPECT_FALSE(Client().GetCloudData(L"proj-1", 6, ahead));
}

// Each case breaks one rule of an otherwise usable request. They share one project, and its
// version is checked once at the end, so a single accepted case would show there.
TEST_F(CloudServiceTest, MalformedRequestsAreRefusedAndChangeNothing) {
    InitialiseProject();
    value noName = SystemTypeRow("st-1", "Water");
    noName.erase("systemType");
    value badGroup = MaterialNode("m-1", "noSuchGroup", "PVC");
    // Serves as the base that the cases copy and alter. Sent as it stands, it is wrong for
    // EditList, which expects each row under id and data.
    value unwrapped = value::object();
    unwrapped["duvo_version"] = value::string("2.4.0");
    unwrapped["rows"] = value::array({SystemTypeRow("st-1", "Water")});
    const std::string project = kProject;
    const struct {
        const char* name;
        std::string path;
        value body;
    } cases[] = {
        {"row without name", "/api/CreateList/" + project + "/PipeSystemType",
         [&] {
             value b = unwrapped;
             // A good row stands before the bad one, so the case also shows that a list is refused
             // whole and not stored up to the first mistake.
             b["rows"] = value::array({SystemTypeRow("st-0", "Ok"), noName});
             return b;
         }()},
        {"node of no group", "/api/CreateList/" + project + "/ConfigTree",
         [&] {
             value b = unwrapped;
             b["rows"] = value::array({badGroup});
             return b;
         }()},
        {"edited row not wrapped", "/api/EditList/" + project + "/PipeSystemType", unwrapped},
        {"unknown table", "/api/CreateList/" + project + "/NoTable", unwrapped},
        {"rows not an array", "/api/CreateList/" + project + "/PipeSystemType",
         [&] {
             value b = unwrapped;
             b["rows"] = value::object();
             return b;
         }()},
        {"ids not texts", "/api/RemoveList/" + project + "/PipeSystemType",
         [&] {
             value b = value::object();
             // The list itself has the right form, but its one entry is a number where a text is
             // needed.
             b["ids"] = value::array({value::number(3)});
             return b;
         }()},
        {"unknown category", "/api/CreateCombinations/" + project + "/123", unwrapped},
        {"file outside the folder", "/api/CreateList/" + project + "/BinaryTable",
         [&] {
             value file = value::object();
             // The relative part at the start of the name leads out of the folder, and that is
             // what gets the file refused.
             file["fileName"] = value::string("../x.bin");
             file["length"] = 0;
             file["data"] = value::string("");
             value b = unwrapped;
             b["rows"] = value::array({file});
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceAnswer answer = Post(c.path, c.body);
        // These requests reach their endpoint and are answered with 200; the refusal is the code
        // 10001 in the envelope.
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.Code(), "10001");
    }
    // One path part too many matches no endpoint, so this one ends with 404 instead of a code.
    EXPECT_EQ(Call("POST", "/api/GetVersion/" + project + "/extra").status, 404);
    EXPECT_EQ(CloudVersion(), 1);
    // Complements the version check: no row may have been stored, the good st-0 included.
    EXPECT_EQ(ChangeDataSince(0).at("add").size(), 0u);
}

TEST_F(CloudServiceTest, DuplicateNameInOneTableIsRefusedWhole) {
    InitialiseProject();
    ASSERT_EQ(CreateList("PipeSystemType", {SystemTypeRow("st-1", "Water")}).Code(), "10000");
    // st-3 has a new id and still clashes, as Water is taken by st-1. The first row, Gas, would be
    // fine alone but is refused with it, which the last check of the test confirms.
    EXPECT_EQ(CreateList("PipeSystemType", {SystemTypeRow("st-2", "Gas"), SystemTypeRow("st-3", "Water")}).Code(),
              "10003");
    // The same name in another table is no clash.
    EXPECT_EQ(CreateList("HVACPipeSystemType", {SystemTypeRow("st-4", "Water")}).Code(), "10000");
    EXPECT_EQ(IdsOf(ChangeDataSince(0), "add", "PipeSystemType"), std::vector<std::string>{"st-1"});
}

// The versions run from 1 after initialising to 2 for the creation, 3 for the edit and 4 for the
// file. The reads below start at 1 and 4 and depend on this count.
TEST_F(CloudServiceTest, CombinationsAndFilesTravelInTheirOwnTables) {
    InitialiseProject();
    value product = value::object();
    product["ID"] = value::string("cp-1");
    product["Name"] = value::string("Spacing A");
    product["Spacing"] = 600;
    product["List"] = value::array();
    value body = value::object();
    body["duvo_version"] = value::string("2.4.0");
    body["rows"] = value::array({product});
    EXPECT_EQ(Post(std::string("/api/CreateCombinations/") + kProject + "/16353515", body).Code(), "10000");
    product["Spacing"] = 900;
    // The changed product goes out wrapped, as for any edit, and under the same ID, so it replaces
    // the one created above.
    body["rows"] = value::array({Wrapped(product)});
    EXPECT_EQ(Post(std::string("/api/EditCombinations/") + kProject + "/16353515", body).Code(), "10000");

    value file = value::object();
    file["fileName"] = value::string("legend.bin");
    file["length"] = 3;
    file["data"] = value::string("AQID");
    EXPECT_EQ(CreateList("BinaryTable", {file}).Code(), "10000");

    // Creation and edit both lie after version 1, so the product comes back once, with the later
    // Spacing of 900. Its table name is made of Combination_ and the category from the path.
    const value data = ChangeDataSince(1);
    EXPECT_EQ(IdsOf(data, "add", "Combination_16353515"), std::vector<std::string>{"cp-1"});
    EXPECT_EQ(data.at("add").at("Combination_16353515").at(0).at("Spacing").as_integer(), 900);
    EXPECT_EQ(IdsOf(data, "add", "BinaryTable"), std::vector<std::string>{"legend.bin"});

    value ids = value::object();
    ids["ids"] = value::array({value::string("cp-1")});
    EXPECT_EQ(Post(std::string("/api/RemoveCombinations/") + kProject + "/16353515", ids).Code(), "10000");
    // The removal is version 5, so starting from 4 leaves it as the single change.
    EXPECT_EQ(IdsOf(ChangeDataSince(4), "del", "Combination_16353515"), std::vector<std::string>{"cp-1"});
}

// The project is not initialised here: marks are accepted and read back without a project version.
TEST_F(CloudServiceTest, WorkUnitMarksComeBackToTheirDataset) {
    value body = value::object();
    body["projectId"] = value::string(kProject);
    body["workunitId"] = value::string(kDataset);
    body["dataIds"] = value::array({value::string("st-1"), value::string("st-2")});
    body["dataStatus"] = 1;
    ASSERT_EQ(Post("/api/workunit/uploadData", body).Code(), "10000");
    // st-2 is marked a second time, now with 0. The later mark replaces the earlier one, so two
    // rows are expected and not three.
    body["dataIds"] = value::array({value::string("st-2")});
    body["dataStatus"] = 0;
    ASSERT_EQ(Post("/api/workunit/uploadData", body).Code(), "10000");

    value rows;
    // The text must equal kDataset, under which the marks were uploaded.
    ASSERT_TRUE(Client().GetCloudSystemChangeData(L"ds-1", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(0).at("dataId").as_string(), "st-1");
    EXPECT_EQ(rows.at(0).at("dataStatus").as_integer(), 1);
    EXPECT_EQ(rows.at(1).at("dataStatus").as_integer(), 0);
    // Reuses rows, which still holds the two marks, so the size of 0 shows that the call replaces
    // the old content. A dataset without marks is a success, not an error.
    ASSERT_TRUE(Client().GetCloudSystemChangeData(L"ds-other", rows));
    EXPECT_EQ(rows.size(), 0u);
}

}  // namespace
}  // namespace duvo::test
