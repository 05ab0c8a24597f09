#pragma once
// The real local cloud service on a free port, with a signed-in client pointed
// at it, and plain HTTP calls for the requests the client does not make.
#include <gtest/gtest.h>

#include <cpprest/json.h>

#include <optional>
#include <string>
#include <vector>

#include "CloudServiceProcess.h"
#include "TempDir.h"

namespace duvo {
class DuvoProjectSettingHttpUtility;
}

namespace duvo::test {

inline constexpr char kServiceUser[] = "user-7a2f";
inline constexpr char kServiceToken[] = "tok-Rv30-secret";
inline constexpr char kProject[] = "proj-1";
inline constexpr char kDataset[] = "ds-1";

struct ServiceAnswer {
    int status = 0;
    web::json::value envelope;

    std::string Code() const;
    const web::json::value& Data() const { return envelope.at("data"); }
};

enum class Credentials { Signed, NoUser, EmptyToken, WrongToken, None };

class CloudServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // (Re)starts the service with these arguments after --port 0; the client follows it.
    void StartService(std::vector<std::string> arguments = {});

    ServiceAnswer Call(const std::string& method, const std::string& path,
                       const std::optional<web::json::value>& body = std::nullopt,
                       Credentials credentials = Credentials::Signed) const;
    ServiceAnswer Post(const std::string& path, const web::json::value& body) const { return Call("POST", path, body); }
    ServiceAnswer CreateList(const std::string& table, const std::vector<web::json::value>& rows) const;
    ServiceAnswer EditList(const std::string& table, const std::vector<web::json::value>& rows) const;
    ServiceAnswer RemoveList(const std::string& table, const std::vector<std::string>& ids) const;
    ServiceAnswer UpLoad(const web::json::value& patch) const {
        return Post(std::string("/api/UpLoad/") + kProject, patch);
    }

    // Initialises the project through the client.
    void InitialiseProject() const;
    int CloudVersion() const;                             // through the client; -1 never initialised
    web::json::value ChangeDataSince(int version) const;  // through the client

    static DuvoProjectSettingHttpUtility& Client();

    TempDir m_temp;
    std::optional<CloudServiceProcess> m_service;
};

// Rows of the service's tables, complete as the client's encoders write them.
web::json::value SystemTypeRow(const std::string& id, const std::string& name);
web::json::value SerieRow(const std::string& id, const std::string& name);
web::json::value MaterialNode(const std::string& id, const std::string& group, const std::string& name);
web::json::value Wrapped(const web::json::value& row);
// A patch on `version` with empty lists; the caller fills them.
web::json::value Patch(int version);
// The ids of one table of one side of change data, in order.
std::vector<std::string> IdsOf(const web::json::value& changeData, const char* side, const char* table);

}  // namespace duvo::test
