#pragma once
// The host's signed-in user and server environment. The host (or a test) sets them.
#include <string>

namespace duvo {

class DuvoUserSessionUtils {
public:
    static std::wstring GetUserId();
    static std::wstring GetUserToken();
    static void SetSignedInUser(const std::wstring& userId, const std::wstring& token);
};

class DuvoZalConfigUtil {
public:
    // "production", "productionstg", or any other environment name.
    static std::wstring GetCurrentEnv();
    static void SetCurrentEnv(const std::wstring& env);
};

}  // namespace duvo
