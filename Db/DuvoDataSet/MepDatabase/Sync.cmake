# The synchronisation half of the record-store utility.
set(DUVO_SYNC_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/MepTabulaSync.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CombinedProductRowReader.cpp)
