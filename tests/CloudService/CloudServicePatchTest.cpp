// Upload patches on the local cloud service: whole or not at all, answer codes,
// stale senders, re-sent patches and one patch of a project at a time.
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "CloudServiceFixture.h"

namespace duvo::test {
namespace {

using web::json::value;

// Patches based on a stated version are uploaded, and the answer code, the cloud version and the
// change data show what became of them. SetUp brings the project to version 2 with two pipe system
// types and one tree node, so Patch(2) is current at first and falls behind once another patch is
// accepted. Put sets the rows of one table in one list of a patch, replacing what that table held
// there. The last test starts the service again with a gate file and so builds its project anew
// from version 1.
void Put(value& patch, const char* list, const char* table, std::vector<value> rows) {
    patch[list][table] = value::array(std::move(rows));
}

class CloudServicePatchTest : public CloudServiceTest {
protected:
    void SetUp() override {
        CloudServiceTest::SetUp();
        InitialiseProject();
        value seed = Patch(1);
        Put(seed, "createList", "PipeSystemType", {SystemTypeRow("st-1", "Water"), SystemTypeRow("st-2", "Gas")});
        Put(seed, "createList", "ConfigTree", {MaterialNode("m-1", "MaterialSeries", "PVC")});
        const ServiceAnswer answer = UpLoad(seed);
        // A failed assertion in SetUp keeps the test body from running, so the tests can rely on
        // version 2 and the three seeded rows.
        ASSERT_EQ(answer.Code(), "10000");
        ASSERT_EQ(answer.Data().at("version").as_integer(), 2);
    }
};

TEST_F(CloudServicePatchTest, AcceptedPatchAppliesEveryListAndAnswersTheNewVersion) {
    value patch = Patch(2);
    Put(patch, "createList", "DuctType", {SerieRow("se-1", "Galvanised")});
    Put(patch, "editList", "PipeSystemType", {SystemTypeRow("st-1", "Cold water")});
    Put(patch, "removeList", "PipeSystemType", {value::string("st-2")});
    Put(patch, "removeList", "ConfigTree", {value::string("m-1")});
    Put(patch, "recoveryList", "DuctSystemType", {SystemTypeRow("st-9", "Exhaust")});
    const ServiceAnswer answer = UpLoad(patch);
    ASSERT_EQ(answer.Code(), "10000");
    // Five lists' worth of changes make a single step, from 2 to 3, because the version counts
    // patches and not rows.
    EXPECT_EQ(answer.Data().at("version").as_integer(), 3);
    EXPECT_EQ(CloudVersion(), 3);

    const value data = ChangeDataSince(2);
    EXPECT_EQ(IdsOf(data, "add", "DuctType"), std::vector<std::string>{"se-1"});
    EXPECT_EQ(IdsOf(data, "add", "PipeSystemType"), std::vector<std::string>{"st-1"});
    EXPECT_EQ(IdsOf(data, "add", "DuctSystemType"), std::vector<std::string>{"st-9"});
    // An edit is reported as the old row removed and the new one added, so st-1 stands in both
    // lists while st-2 is only in del. Applying add before del would lose st-1.
    EXPECT_EQ(IdsOf(data, "del", "PipeSystemType"), (std::vector<std::string>{"st-1", "st-2"}));
    EXPECT_EQ(IdsOf(data, "del", "ConfigTree"), std::vector<std::string>{"m-1"});
}

TEST_F(CloudServicePatchTest, RefusedPatchChangesNothing) {
    value duplicate = Patch(2);
    // This creation is valid by itself. It is here so that a patch applied halfway would show up
    // as a DuctType row in the checks below.
    Put(duplicate, "createList", "DuctType", {SerieRow("se-1", "Galvanised")});
    Put(duplicate, "editList", "PipeSystemType", {SystemTypeRow("st-2", "Water")});  // st-1 is Water

    // The name Water is free only because the same patch removes st-1, so the name check has to
    // count the patch's own removals. It is accepted, and therefore stays out of the table of
    // refusals.
    value nameFreedInSamePatch = Patch(2);
    Put(nameFreedInSamePatch, "removeList", "PipeSystemType", {value::string("st-1")});
    Put(nameFreedInSamePatch, "createList", "PipeSystemType", {SystemTypeRow("st-3", "Water")});

    value badRow = Patch(2);
    Put(badRow, "createList", "DuctType", {SerieRow("se-1", "Galvanised")});
    value noId = SerieRow("", "Copper");
    Put(badRow, "createList", "PipeType", {noId});

    value gap = Patch(2);
    Put(gap, "createList", "ConfigTree", {value::null(), MaterialNode("m-2", "MaterialSeries", "PE")});

    value otherUser = Patch(2);
    otherUser["userID"] = value::string("someone-else");
    value twice = Patch(2);
    Put(twice, "createList", "DuctType", {SerieRow("se-1", "A")});
    Put(twice, "removeList", "DuctType", {value::string("se-1")});
    // Recovery is accepted for DuctSystemType in the test above, but not for DuctType.
    value recoveryOfSerie = Patch(2);
    Put(recoveryOfSerie, "recoveryList", "DuctType", {SerieRow("se-1", "A")});
    // A list may be empty, as in patches that fill only one, but it may not be absent.
    value noLists = Patch(2);
    noLists.erase("removeList");
    value editUnknown = Patch(2);
    Put(editUnknown, "editList", "PipeSystemType", {SystemTypeRow("st-404", "Steam")});

    const struct {
        const char* name;
        value patch;
        const char* code;
    } cases[] = {
        {"duplicate name", duplicate, "10003"},  {"malformed row", badRow, "10001"},
        {"gap in the node list", gap, "10001"},  {"another user's patch", otherUser, "10001"},
        {"one id in two lists", twice, "10001"}, {"recovery of a serie", recoveryOfSerie, "10001"},
        {"a list missing", noLists, "10001"},    {"edit of a row not held", editUnknown, "10004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpLoad(c.patch).Code(), c.code);
        // The cases run one after another on the same project, so each refusal must leave version
        // 2 and the seeded rows for the next one.
        EXPECT_EQ(CloudVersion(), 2);
        EXPECT_EQ(IdsOf(ChangeDataSince(1), "add", "PipeSystemType"), (std::vector<std::string>{"st-1", "st-2"}));
        EXPECT_FALSE(ChangeDataSince(1).at("add").has_field("DuctType"));
    }
    // Comes last because it moves the project to version 3.
    EXPECT_EQ(UpLoad(nameFreedInSamePatch).Code(), "10000");
}

TEST_F(CloudServicePatchTest, ResentPatchIsNoChangeAndSucceeds) {
    value patch = Patch(2);
    Put(patch, "createList", "DuctType", {SerieRow("se-1", "Galvanised")});
    Put(patch, "editList", "PipeSystemType", {SystemTypeRow("st-1", "Cold water")});
    Put(patch, "removeList", "PipeSystemType", {value::string("st-2")});
    ASSERT_EQ(UpLoad(patch).Data().at("version").as_integer(), 3);
    // Accepted, but the sender did not learn it; it sends the same patch again.
    const ServiceAnswer again = UpLoad(patch);
    // The base version 2 is behind by now and st-1 has changed since, which would get a different
    // edit refused with 10004. The identical patch succeeds and is told the version it already
    // made.
    EXPECT_EQ(again.Code(), "10000");
    EXPECT_EQ(again.Data().at("version").as_integer(), 3);
    EXPECT_EQ(CloudVersion(), 3);
}

TEST_F(CloudServicePatchTest, StalePatchMayNotOverwriteLaterChanges) {
    value later = Patch(2);
    Put(later, "editList", "PipeSystemType", {SystemTypeRow("st-1", "Cold water")});
    ASSERT_EQ(UpLoad(later).Code(), "10000");  // version 3

    value stale = Patch(2);
    Put(stale, "editList", "PipeSystemType", {SystemTypeRow("st-1", "Hot water")});
    // Staleness is judged by row: st-1 changed in version 3, after this patch's base of 2. The
    // patch on st-2 below has the same old base and goes in.
    EXPECT_EQ(UpLoad(stale).Code(), "10004");
    value staleRemoval = Patch(2);
    Put(staleRemoval, "removeList", "PipeSystemType", {value::string("st-1")});
    EXPECT_EQ(UpLoad(staleRemoval).Code(), "10004");
    // Changes that touch nothing changed since still go in on an old version.
    value unrelated = Patch(2);
    Put(unrelated, "editList", "PipeSystemType", {SystemTypeRow("st-2", "Natural gas")});
    EXPECT_EQ(UpLoad(unrelated).Code(), "10000");
    // The two refusals used up no version, so the accepted patch takes 3 to 4.
    EXPECT_EQ(CloudVersion(), 4);
    EXPECT_EQ(ChangeDataSince(3).at("add").at("PipeSystemType").at(0).at("systemType").as_string(), "Natural gas");
}

TEST_F(CloudServicePatchTest, SecondPatchWhileOneIsAppliedIsAskedToWait) {
    const std::filesystem::path gate = m_temp.File("gate");
    StartService({"--patch-gate", gate.string()});
    // The restarted service has no state file, so the project from SetUp is gone and the patches
    // below start from version 1.
    InitialiseProject();
    // The temporary stream closes at the end of the statement, so the gate is in place before the
    // first upload.
    std::ofstream(gate).put('1');

    value first = Patch(1);
    Put(first, "createList", "DuctType", {SerieRow("se-1", "Galvanised")});
    // The upload does not return while the gate stands, so it needs its own thread. Without the
    // async policy the call could be deferred until get(), and the held file would never appear.
    auto inFlight = std::async(std::launch::async, [&] { return UpLoad(first); });
    const auto held = gate.string() + ".held";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waiting for the held file makes sure the first patch is really in progress; otherwise the
    // second could arrive before it and be accepted.
    while (!std::filesystem::exists(held) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(held));

    value second = Patch(1);
    Put(second, "createList", "DuctType", {SerieRow("se-2", "Stainless")});
    EXPECT_EQ(UpLoad(second).Code(), "200100");
    // The direct list call is turned away just like a patch.
    EXPECT_EQ(CreateList("DuctType", {SerieRow("se-3", "Copper")}).Code(), "200100");
    // Another project is not held up.
    EXPECT_EQ(Call("POST", "/api/GetVersion/proj-2").Code(), "10000");

    std::filesystem::remove(gate);
    EXPECT_EQ(inFlight.get().Code(), "10000");
    // The same patch now goes in although its base is still 1, as se-2 has nothing to do with
    // se-1. Two accepted patches take the version from 1 to 3, and the refused se-3 adds nothing.
    EXPECT_EQ(UpLoad(second).Code(), "10000");
    EXPECT_EQ(CloudVersion(), 3);
}

}  // namespace
}  // namespace duvo::test
