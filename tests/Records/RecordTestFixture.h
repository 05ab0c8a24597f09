#pragma once
// Shared frame of the record-kind tests: a fresh settings file path in a temp
// folder, the project's definition file, and recorders for warnings and logs.
#include <gtest/gtest.h>

#include <string>

#include "Recorders.h"
#include "TempDir.h"

namespace duvo::test {

class RecordTest : public ::testing::Test {
protected:
    RecordTest();

    // The settings record file (not created until something writes to it).
    const std::wstring& DataPath() const { return m_dataPath; }
    // The project's record-definition file.
    const std::wstring& DdtPath() const { return m_ddtPath; }
    // The change-status log beside the settings file.
    std::wstring StatusPath() const;

    TempDir m_dir;
    RecordingScope m_recorders;

private:
    std::wstring m_dataPath;
    std::wstring m_ddtPath;
};

}  // namespace duvo::test
