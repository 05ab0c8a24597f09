/*
 * Keeps an add-in library loaded for the life of a session object. The constructor finds and opens
 * the file, then calls its entry point; the destructor calls the exit point and closes it. Success
 * is judged by whether IDuvoDataSetFactory::Get() returns a factory, and a failure is left as text
 * in m_error, not thrown.
 */
#include "AddinSession.h"

#include <dlfcn.h>

#include <cstdio>
#include <system_error>

#include "DataSetFilePath.h"
#include "HostText.h"

#ifndef DUVO_LIBDIR_FROM_BINDIR
#define DUVO_LIBDIR_FROM_BINDIR "../lib"
#endif

namespace duvo::host {
namespace {

constexpr char kAddinFile[] = "libMepDataSet.so";

std::filesystem::path OwnFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Falls back to the current directory when the link cannot be read.
    return ec ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace

std::filesystem::path AddinPath() {
    const std::filesystem::path beside = OwnFolder() / kAddinFile;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside;
    return (OwnFolder() / DUVO_LIBDIR_FROM_BINDIR / kAddinFile).lexically_normal();
}

AddinSession::AddinSession(bool announce, bool keepMapped) : m_announce(announce), m_keepMapped(keepMapped) {
    if (m_announce) {
        std::printf("definition file: %s\n", Narrow(DataSetFilePath::DUVODDTFilePath).c_str());
        std::printf("factory before load: %s\n", IDuvoDataSetFactory::Get() ? "published" : "none");
    }
    const std::filesystem::path path = AddinPath();
    if (m_announce) std::printf("add-in: %s\n", path.c_str());
    // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_NODELETE keeps
    // the code mapped after dlclose.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (m_keepMapped ? RTLD_NODELETE : 0));
    if (!m_handle) {
        // Read once into a variable, because dlerror clears its message when called.
        const char* reason = dlerror();
        m_error = "cannot load " + path.string() + ": " + (reason ? reason : "unknown error");
        return;
    }
    if (auto* initialize = reinterpret_cast<void (*)()>(dlsym(m_handle, "InitializeAddin"))) initialize();
    // The handle stays open in this case, so the destructor still shuts the add-in down.
    if (!IDuvoDataSetFactory::Get()) m_error = "the add-in published no factory";
}

AddinSession::~AddinSession() {
    if (!m_handle) return;
    // Must come before dlclose, which may unmap the function.
    if (auto* uninitialize = reinterpret_cast<void (*)()>(dlsym(m_handle, "UnInitializeAddin"))) uninitialize();
    dlclose(m_handle);
    if (m_announce) std::printf("factory after unload: %s\n", IDuvoDataSetFactory::Get() ? "published" : "none");
}

IDuvoDataSetFactory* AddinSession::Factory() const {
    return m_handle ? IDuvoDataSetFactory::Get() : nullptr;
}

}  // namespace duvo::host
