#pragma once
// Shared bits of the record-store tests: the project's definition file and
// small record files made in a temporary folder.
#include <string>

#include "Tabula.h"
#include "TempDir.h"

namespace duvo::test {

// The project's record definitions.
std::wstring ProjectDdt();

// Writes text as a file in the folder and answers its wide path.
std::wstring WriteTextFile(const TempDir& dir, const std::string& name, const std::string& text);

// Short field of one record of a record file; false when the file, the record or
// the field is missing.
bool ReadShortField(const std::wstring& dataPath, const std::wstring& ddtPath, const char* classCode,
                    const std::wstring& objectId, short fieldId, short& value);

}  // namespace duvo::test
