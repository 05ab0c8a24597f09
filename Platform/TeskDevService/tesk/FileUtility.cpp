/*
 * Wraps std::filesystem and file streams for wide paths: each path is turned into UTF-8 first, and
 * file system errors come back as false or zero.
 */
#include "tesk/FileUtility.h"

#include <fstream>

#include "tesk/StringUtil.h"

namespace tesk {

std::filesystem::path ToFsPath(const std::wstring& path) {
    return std::filesystem::path(StringUtil::ToUtf8(path));
}

FileInfo::FileInfo(const std::wstring& path) {
    std::error_code ec;
    // Existence and size are read once, here; later changes on disk do not show in this object.
    m_exists = !path.empty() && std::filesystem::exists(ToFsPath(path), ec);
    if (m_exists && std::filesystem::is_regular_file(ToFsPath(path), ec)) {
        const std::uintmax_t size = std::filesystem::file_size(ToFsPath(path), ec);
        // On error file_size returns the largest value of its type, which must not pass for a real
        // size.
        m_size = ec ? 0 : size;
    }
}

bool FileSystem::CreateDirectories(const std::wstring& path) {
    std::error_code ec;
    std::filesystem::create_directories(ToFsPath(path), ec);
    // The return value of create_directories is no use here, as it is false for a folder that
    // already exists.
    return !ec && std::filesystem::is_directory(ToFsPath(path), ec);
}

bool FileSystem::RemoveFile(const std::wstring& path) {
    std::error_code ec;
    // False also when there was nothing to remove, unlike RemoveAll, where a missing path counts
    // as success.
    return std::filesystem::remove(ToFsPath(path), ec) && !ec;
}

bool FileUtility::Copy(const std::wstring& source, const std::wstring& target) {
    std::error_code ec;
    std::filesystem::copy_file(ToFsPath(source), ToFsPath(target), std::filesystem::copy_options::overwrite_existing,
                               ec);
    return !ec;
}

bool FileUtility::RemoveAll(const std::wstring& path) {
    std::error_code ec;
    std::filesystem::remove_all(ToFsPath(path), ec);
    return !ec;
}

bool FileUtility::SaveInBinaryMode(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(ToFsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace tesk
