// The service program itself: state kept in its file across a restart, a clean
// stop on SIGTERM and SIGINT, and refusal of a bad command line or state file.
#include <signal.h>

#include <fstream>

#include "CloudServiceFixture.h"

namespace duvo::test {
namespace {

using web::json::value;

// The service program is started with different command lines and judged by its answers, its exit
// code and whether it still runs. The first two tests go through the fixture, where StartService
// replaces the running process and only a state file carries a project over to the next one. The
// other two drive CloudServiceProcess directly and look at what Start, Stop and Running report.
TEST_F(CloudServiceTest, StateFileKeepsEverythingAcrossARestart) {
    const std::string state = m_temp.File("cloud.sqlite").string();
    StartService({"--state", state});
    InitialiseProject();
    ASSERT_EQ(CreateList("PipeSystemType", {SystemTypeRow("st-1", "Water")}).Code(), "10000");
    ASSERT_EQ(EditList("PipeSystemType", {SystemTypeRow("st-1", "Cold water")}).Code(), "10000");
    const value before = ChangeDataSince(2);

    StartService({"--state", state});  // stops the first one with SIGTERM
    EXPECT_EQ(CloudVersion(), 3);
    // Comparing the serialized text covers every field and the order of the rows, not just their
    // ids.
    EXPECT_EQ(ChangeDataSince(2).serialize(), before.serialize());
    // Cold water is the name st-1 got by its edit, so the refusal shows that the name check also
    // works on rows read back from the file.
    EXPECT_EQ(CreateList("PipeSystemType", {SystemTypeRow("st-2", "Cold water")}).Code(), "10003");

    // Without a file the state lives only as long as the process.
    StartService();
    EXPECT_EQ(CloudVersion(), -1);
}

TEST_F(CloudServiceTest, TemplateGivesANewProjectItsFirstSettings) {
    value file = value::object();
    file["fileName"] = value::string("legend.bin");
    file["length"] = 3;
    file["data"] = value::string("AQID");
    value tables = value::object();
    tables["PipeSystemType"] = value::array({SystemTypeRow("st-1", "Water")});
    tables["BinaryTable"] = value::array({file});
    const std::string path = m_temp.File("template.json").string();
    std::ofstream(path) << tables.serialize();
    StartService({"--template", path});

    InitialiseProject();
    // The template's rows belong to version 1 itself and are no later change, so they are read
    // with the changes since 0.
    EXPECT_EQ(CloudVersion(), 1);
    const value data = ChangeDataSince(0);
    EXPECT_EQ(IdsOf(data, "add", "PipeSystemType"), std::vector<std::string>{"st-1"});
    EXPECT_EQ(IdsOf(data, "add", "BinaryTable"), std::vector<std::string>{"legend.bin"});
    EXPECT_EQ(data.at("del").size(), 0u);
}

TEST(CloudServiceProgramTest, StopsCleanlyOnSigtermAndSigint) {
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        CloudServiceProcess service(std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService", {});
        ASSERT_TRUE(service.Start());
        EXPECT_GT(service.Port(), 0);
        // Ending by the signal itself would give no normal exit code, so the 0 shows that the
        // program handled the signal and finished on its own.
        EXPECT_EQ(service.Stop(std::chrono::seconds(60), stopSignal), std::optional<int>(0));
        EXPECT_FALSE(service.Running());
    }
}

TEST(CloudServiceProgramTest, RefusesABadCommandLineOrStateFile) {
    TempDir temp;
    const std::string program = std::string(DUVO_BINARY_DIR) + "/bin/DuvoCloudService";
    { std::ofstream(temp.File("not-a-db")) << "plain text, not a database file, long enough to be read as one"; }
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "65536"},
        {"--no-such-option", "1"},
        {"--user", "no-colon"},
        {"--state", temp.File("not-a-db").string()},
        {"--template", temp.File("missing.json").string()},
        {"--template", temp.File("bad-template.json").string()},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        CloudServiceProcess service(program, arguments);
        EXPECT_FALSE(service.Start(std::chrono::seconds(60)));
        // Start failing is not enough: the process must also have ended by itself.
        EXPECT_FALSE(service.Running());
    }
}

}  // namespace
}  // namespace duvo::test
