#pragma once
#include <filesystem>
#include <string>

namespace duvo::test {

// A fresh folder below the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path File(const std::string& name) const { return m_path / name; }
    std::wstring WFile(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

// A file shipped in the source tree.
std::filesystem::path SourcePath(const std::string& relative);

}  // namespace duvo::test
