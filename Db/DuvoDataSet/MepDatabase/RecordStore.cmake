# The record frame, plus one <Kind>Records.cpp file per setting kind.
file(GLOB DUVO_RECORD_KIND_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Records.cpp)
set(DUVO_RECORD_STORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaUtil.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileHeader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChangeStatusLog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordKindHelpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordItemLayouts.cpp
    ${DUVO_RECORD_KIND_SOURCES})
# The record store is one utility spread over these files: its warnings name it.
set_source_files_properties(${DUVO_RECORD_STORE_SOURCES} PROPERTIES
  COMPILE_DEFINITIONS "TESK_WARN_SOURCE_FILE=L\"MepTabulaUtil.cpp\"")
