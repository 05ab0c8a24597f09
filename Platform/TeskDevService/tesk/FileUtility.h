#pragma once
// File and folder utilities on wide paths (UTF-8 on disk).
#include <filesystem>
#include <string>
#include <vector>

namespace tesk {

std::filesystem::path ToFsPath(const std::wstring& path);

class FileInfo {
public:
    explicit FileInfo(const std::wstring& path);
    bool Exists() const { return m_exists; }

private:
    bool m_exists = false;
};

class FileSystem {
public:
    static bool CreateDirectories(const std::wstring& path);
    static bool RemoveFile(const std::wstring& path);
};

class FileUtility {
public:
    // Copies the file over the target.
    static bool Copy(const std::wstring& source, const std::wstring& target);
    static bool RemoveAll(const std::wstring& path);
    static bool SaveInBinaryMode(const std::wstring& path, const std::vector<unsigned char>& bytes);
};

}  // namespace tesk
