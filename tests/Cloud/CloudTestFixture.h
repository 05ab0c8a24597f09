/*
 * Gives a test a configured cloud client whose requests land on a loopback server owned by the
 * fixture. SetUp sets the signed-in user and the product version and then points the client at
 * that server; TearDown takes the configuration back. A test queues answers on the server, sends
 * through the client or the shared request procedure, and then looks at the recorded requests and
 * warnings. Session, version and configuration are set through static calls and are not held by
 * the fixture, so they have to be set anew for each test.
 */
#pragma once
// A cloud client pointed at a loopback server, with a signed-in user and
// recording of warnings, log lines and notifications.
#include <gtest/gtest.h>

#include <string>

#include "CollaborationProjectSettingForPS.h"
#include "DuvoUserSessionUtils.h"
#include "DuvoVersionUtils.h"
#include "LoopbackHttpServer.h"
#include "MepProjectSettingHttpRequest.h"
#include "Recorders.h"

namespace duvo::test {

// ExpectOnlySendPosted spells out this id and the token as narrow text, so a change here must be
// made there too.
inline constexpr wchar_t kUserId[] = L"user-5d1c";
inline constexpr wchar_t kToken[] = L"tok-Qx81-secret";

class CloudClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        DuvoUserSessionUtils::SetSignedInUser(kUserId, kToken);
        DuvoZalConfigUtil::SetCurrentEnv(L"");
        DuvoVersionUtils::SetProductVersion(L"2.4.0");
        // Possible here because m_server is a member and already exists when SetUp runs. The 5 is
        // the timeout in seconds.
        Configure(m_server.WideBaseUrl(), 5);
    }
    void TearDown() override { CollaborationProjectSettingForPS::Unconfigure(); }

    // Separate from SetUp so that a test can configure again with another host or a shorter
    // timeout.
    static void Configure(const std::wstring& host, int timeOutSeconds) {
        CollaborationProjectSettingForPS::Configure({host, timeOutSeconds, L"proj-1", L"ds-1"});
    }
    static DuvoProjectSettingHttpUtility& Client() { return *DuvoProjectSettingHttpUtility::GetInstance(); }

    // A send-like request through the shared procedure.
    CloudRequest SendRequest(const std::wstring& path, std::vector<std::wstring> segments) const {
        CloudRequest request;
        request.function = L"duvo::test::Send";
        request.host = m_server.WideBaseUrl();
        request.path = path;
        request.segments = std::move(segments);
        request.report = CloudFailureReport::Send();
        return request;
    }

    // A wrong count is reported but does not stop the test. With no request at all an empty record
    // is returned, since front() on an empty vector is undefined.
    RecordedRequest OnlyRequest() const {
        const auto requests = m_server.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RecordedRequest{} : requests.front();
    }

    // The one request a send made: a JSON POST of the signed-in user to the target.
    void ExpectOnlySendPosted(const std::string& target, const std::string& bodyJson) const {
        const RecordedRequest sent = OnlyRequest();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, target);
        EXPECT_EQ(sent.Header("x-zal-userid"), "user-5d1c");
        EXPECT_EQ(sent.Header("Authorization"), "tok-Qx81-secret");
        EXPECT_EQ(sent.Header("Content-Type"), "application/json");
        // Compared as parsed JSON, so differences in spacing do not count.
        EXPECT_EQ(web::json::value::parse(sent.body), web::json::value::parse(bodyJson));
    }

    // Declared before the server and therefore destroyed after it, so recording lasts as long as
    // the server does.
    RecordingScope m_recording;
    LoopbackHttpServer m_server;
};

// The data is pasted in as it stands and must already be JSON: "10000" and "null" give
// {"code":"10000","data":null}.
inline std::string Envelope(const std::string& code, const std::string& dataJson) {
    return "{\"code\":\"" + code + "\",\"data\":" + dataJson + "}";
}

inline web::json::value ParseJson(const std::string& text) {
    return web::json::value::parse(text);
}

}  // namespace duvo::test
