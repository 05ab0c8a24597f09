# The synchronisation half of the record-store utility: the drivers, the readers
# and appliers of downloaded change data (one file per table kind), the uploads
# of the change-status log and the merge of cloud and local changes.
set(DUVO_SYNC_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSync.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CombinedProductRowReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncJson.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncSystemTypes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncMaterialSeries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncConfigTree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncChangeLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncUpload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncOwnPatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncTableUpload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncOtherContent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncRecovery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSyncDownload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Base64.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaMergeLists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaMergeTables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaMergeRename.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaMerge.cpp)
# Its warnings name one source, as the record store's do.
set_source_files_properties(${DUVO_SYNC_SOURCES} PROPERTIES
  COMPILE_DEFINITIONS "TESK_WARN_SOURCE_FILE=L\"MepTabulaSync.cpp\"")
