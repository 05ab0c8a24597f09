/*
 * Keeps the signed-in user and the environment name in one process-wide record. Both classes lock
 * the same mutex for every read and write, and the getters hand out copies made under it.
 */
#include "DuvoUserSessionUtils.h"

#include <mutex>

namespace duvo {
namespace {
struct Session {
    std::mutex mutex;
    std::wstring userId;
    std::wstring token;
    std::wstring env;
};
Session& session() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static Session s;
    return s;
}
}  // namespace

std::wstring DuvoUserSessionUtils::GetUserId() {
    std::lock_guard lock(session().mutex);
    return session().userId;
}

std::wstring DuvoUserSessionUtils::GetUserToken() {
    std::lock_guard lock(session().mutex);
    return session().token;
}

// Id and token change under one lock, so no getter runs between them.
void DuvoUserSessionUtils::SetSignedInUser(const std::wstring& userId, const std::wstring& token) {
    std::lock_guard lock(session().mutex);
    session().userId = userId;
    session().token = token;
}

std::wstring DuvoZalConfigUtil::GetCurrentEnv() {
    std::lock_guard lock(session().mutex);
    return session().env;
}

void DuvoZalConfigUtil::SetCurrentEnv(const std::wstring& env) {
    std::lock_guard lock(session().mutex);
    session().env = env;
}

}  // namespace duvo
