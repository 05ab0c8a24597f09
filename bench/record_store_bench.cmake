# Record-store benchmark: the store's list write and a dataset's collection against
# plain SQLite on the same project.
find_package(SQLite3 REQUIRED)
if(NOT TARGET SQLite3::SQLite3 AND TARGET SQLite::SQLite3)
  add_library(SQLite3::SQLite3 ALIAS SQLite::SQLite3)
endif()
if(TARGET MepDataSet)
  add_executable(record_store_bench ${CMAKE_CURRENT_LIST_DIR}/record_store_bench.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/BenchProject.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/PlainProject.cpp)
  target_link_libraries(record_store_bench PRIVATE duvo_options MepDataSet DuvoComponent DuvoCategoryInfoAndPropInfoInterface
                        SQLite3::SQLite3)
endif()
