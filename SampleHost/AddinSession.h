#pragma once
// The add-in loaded the way the application loads it: with dlopen, from beside the
// host in a build tree or from the installed library folder, and unloaded at the end.
#include <filesystem>
#include <string>

#include "IDuvoDataSetFactory.h"

namespace duvo::host {

class AddinSession {
public:
    // With `announce`, prints the definition file and the factory slot before and after.
    // With `keepMapped`, the add-in's code stays mapped after the unload: the REST
    // library that its cloud requests start keeps worker threads running until the
    // process ends, and unmapping it under them crashes the host on its way out.
    AddinSession(bool announce, bool keepMapped);
    ~AddinSession();
    AddinSession(const AddinSession&) = delete;
    AddinSession& operator=(const AddinSession&) = delete;

    // Null when the add-in could not be loaded or published no factory; Error() says why.
    IDuvoDataSetFactory* Factory() const;
    const std::string& Error() const { return m_error; }

private:
    bool m_announce;
    bool m_keepMapped;
    void* m_handle = nullptr;
    std::string m_error;
};

// Where the add-in is looked for, first match wins.
std::filesystem::path AddinPath();

}  // namespace duvo::host
