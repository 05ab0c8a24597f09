# Synchronisation benchmark: download apply and upload patch building against
# plain SQLite on the same project.
find_package(SQLite3 REQUIRED)
if(NOT TARGET SQLite3::SQLite3 AND TARGET SQLite::SQLite3)
  add_library(SQLite3::SQLite3 ALIAS SQLite::SQLite3)
endif()
if(TARGET MepDataSet AND TARGET MepSync)
  add_executable(sync_bench ${CMAKE_CURRENT_LIST_DIR}/sync_bench.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/PlainSync.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/BenchProject.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/PlainProject.cpp)
  # The driver downloads from the tests' loopback server.
  target_link_libraries(sync_bench PRIVATE duvo_options MepDataSet duvo_test_support DuvoComponent DuvoCategoryInfoAndPropInfoInterface
                        SQLite3::SQLite3)
endif()
