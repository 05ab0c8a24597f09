/*
 * Makes and removes a test's scratch folder, and resolves paths in the source tree.
 */
#include "TempDir.h"

#include <cstdlib>
#include <stdexcept>

#include "tesk/StringUtil.h"

namespace duvo::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "duvo-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // Passing ec keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::wstring TempDir::WFile(const std::string& name) const {
    return tesk::StringUtil::FromUtf8(File(name).string());
}

std::filesystem::path SourcePath(const std::string& relative) {
    const char* root = std::getenv("DUVO_SOURCE_DIR");
    // A variable that is set but empty counts as unset.
    return std::filesystem::path(root && *root ? root : DUVO_TEST_SOURCE_DIR) / relative;
}

}  // namespace duvo::test
