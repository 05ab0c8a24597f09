/*
 * Supplies the definition path, small text files and a one-field reader that opens its own
 * connection, independent of the session helpers under test.
 */
#include "RecordStoreFixture.h"

#include <fstream>

#include "tesk/StringUtil.h"

namespace duvo::test {

std::wstring ProjectDdt() {
    return tesk::StringUtil::FromUtf8(SourcePath("data/MepDataSet.ddt").string());
}

std::wstring WriteTextFile(const TempDir& dir, const std::string& name, const std::string& text) {
    // Binary mode keeps line ends as given; the temporary stream closes before the path is
    // returned.
    std::ofstream(dir.File(name), std::ios::binary) << text;
    return dir.WFile(name);
}

bool ReadShortField(const std::wstring& dataPath, const std::wstring& ddtPath, const char* classCode,
                    const std::wstring& objectId, short fieldId, short& value) {
    CTabula tb;
    if (!tb.openDatabase(ddtPath, dataPath, false) || !tb.lockForRead()) return false;
    const bool found = tb.fetchEqualRec(classCode, objectId) && tb.getShort(fieldId, value);
    tb.closeDatabase();
    return found;
}

}  // namespace duvo::test
