/*
 * Fetches a project's cloud version and sorts the answer into a version of 1 or more, -1 for a
 * cloud configuration not initialised, or -2 for other failures, both posting a notification.
 */
#include "MepProjectSettingHttpUtility.h"
#include "MepTabulaUtil.h"
#include "tesk/NotificationUtils.h"

namespace duvo {

int MepTabulaUtil::GetCloudVersion(std::wstring projectId) {
    int version = 0;
    DuvoProjectSettingHttpUtility* client = DuvoProjectSettingHttpUtility::GetInstance();
    const bool answered = client && client->GetVersion(projectId, version);
    if (answered && version >= 1) return version;
    if (version == -1) {
        tesk::NotificationUtils::PostNotification(2, L"获取云端配置版本失败,云端配置未做初始化！", {});
        return -1;
    }
    tesk::NotificationUtils::PostNotification(2, L"获取云端配置版本失败！", {});
    return -2;
}

}  // namespace duvo
