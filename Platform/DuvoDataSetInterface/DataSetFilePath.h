#pragma once
// Path of the record library's definition file, passed beside every settings file.
#include <string>

namespace duvo {

struct DataSetFilePath {
    // Resolved once when the library is loaded: the environment variable
    // DUVO_DDT_PATH when it is set and not empty, otherwise data/MepDataSet.ddt in
    // the folder that holds this interface library, or in an installed tree the
    // file in the project's data folder.
    static const std::wstring DUVODDTFilePath;
};

}  // namespace duvo
