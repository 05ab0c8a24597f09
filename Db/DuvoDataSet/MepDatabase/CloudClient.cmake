set(DUVO_CLOUD_CLIENT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpUtility.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpRequest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpReads.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpSends.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpCircuitTemplates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpCombinations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpTableSends.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpPatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepProjectSettingHttpUpload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SystemTypeCloudRows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MEPMaterialSerieCloudRows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConfigTreeCloudNodes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SizeModuleCloudNodes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepCloudSettingTable.cpp)
# The client is one utility spread over these files: its warnings name it.
set_source_files_properties(${DUVO_CLOUD_CLIENT_SOURCES} PROPERTIES
  COMPILE_DEFINITIONS "TESK_WARN_SOURCE_FILE=L\"MepProjectSettingHttpUtility.cpp\"")

# The REST client's headers inline the TLS error category, so every executable
# that links these objects needs OpenSSL on its own command line. The part
# target is made after this file is read, hence the deferred call.
find_package(OpenSSL REQUIRED)
cmake_language(DEFER CALL target_link_libraries MepCloudClient PUBLIC OpenSSL::SSL OpenSSL::Crypto)
