/*
 * Places the settings file in the fixture's temporary folder and derives the log path from it.
 */
#include "RecordTestFixture.h"

#include "ChangeStatusLog.h"
#include "DataSetFilePath.h"

namespace duvo::test {

// m_dir is declared before m_dataPath, so it is constructed by the time the path is built from it.
RecordTest::RecordTest()
    : m_dataPath(m_dir.WFile("settings.zset")), m_ddtPath(duvo::DataSetFilePath::DUVODDTFilePath) {}

std::wstring RecordTest::StatusPath() const {
    return duvo::LocalChangeStatusPath(m_dataPath);
}

}  // namespace duvo::test
