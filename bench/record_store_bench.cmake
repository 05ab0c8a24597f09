# Record-store benchmark: a dataset's system-type collection against plain SQLite
# reading the same rows.
find_package(SQLite3 REQUIRED)
if(NOT TARGET SQLite3::SQLite3 AND TARGET SQLite::SQLite3)
  add_library(SQLite3::SQLite3 ALIAS SQLite::SQLite3)
endif()
if(TARGET MepDataSet)
  add_executable(record_store_bench ${CMAKE_CURRENT_LIST_DIR}/record_store_bench.cpp)
  target_link_libraries(record_store_bench PRIVATE duvo_options MepDataSet SQLite3::SQLite3 benchmark::benchmark)
endif()
