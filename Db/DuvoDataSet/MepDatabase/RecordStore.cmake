# The record frame, plus one <Kind>Records.cpp file per setting kind.
file(GLOB DUVO_RECORD_KIND_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Records.cpp)
set(DUVO_RECORD_STORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaUtil.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileHeader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChangeStatusLog.cpp
    ${DUVO_RECORD_KIND_SOURCES})
