#pragma once
// What every command of the host shares: its exit codes and the text conversion for output.
#include <string>

#include "tesk/StringUtil.h"

namespace duvo::host {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the command line was sound, the operation failed
constexpr int kExitUsage = 2;   // unknown command or bad argument

inline std::string Narrow(const std::wstring& text) {
    return tesk::StringUtil::ToUtf8(text);
}

}  // namespace duvo::host
