# Tabkit benchmark: CTabula against plain SQLite on the same rows.
find_package(SQLite3 REQUIRED)
if(NOT TARGET SQLite3::SQLite3 AND TARGET SQLite::SQLite3)
  add_library(SQLite3::SQLite3 ALIAS SQLite::SQLite3)
endif()
add_executable(tabkit_bench ${CMAKE_CURRENT_LIST_DIR}/tabkit_bench.cpp)
target_link_libraries(tabkit_bench PRIVATE duvo_options Tabkit SQLite3::SQLite3)
