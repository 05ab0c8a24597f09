#pragma once
// File and folder utilities on wide paths (UTF-8 on disk).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tesk {

std::filesystem::path ToFsPath(const std::wstring& path);

class FileInfo {
public:
    explicit FileInfo(const std::wstring& path);
    bool Exists() const { return m_exists; }
    // Bytes of a regular file; 0 for anything else.
    std::uintmax_t Size() const { return m_size; }

private:
    bool m_exists = false;
    std::uintmax_t m_size = 0;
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
