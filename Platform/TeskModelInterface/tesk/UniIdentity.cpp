/*
 * Makes fresh random GUIDs and formats them as text without braces.
 */
#include "tesk/UniIdentity.h"

namespace tesk {

std::wstring NewIdText(bool upperCase) {
    UniIdentity identity(GuidUtils::Generate());
    return GuidUtils::ToString(identity.GetGuid(), upperCase, false);
}

}  // namespace tesk
