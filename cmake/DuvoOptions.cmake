# Compile options shared by every target of the project.
add_library(duvo_options INTERFACE)
target_compile_options(duvo_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2)
if(DUVO_WERROR)
  target_compile_options(duvo_options INTERFACE -Werror)
endif()
if(DUVO_SANITIZE)
  # cpprestsdk's headers trip UBSan's vptr check with a false positive.
  target_compile_options(duvo_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(duvo_options INTERFACE -fsanitize=address,undefined -fno-sanitize=vptr)
endif()

# duvo_library(NAME SHARED|STATIC SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Declares a library whose folder is its public include root.
function(duvo_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE duvo_options ${ARG_PRIVATE_LIBS})
endfunction()

# duvo_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest executable registered with CTest; tests find shipped data through
# DUVO_SOURCE_DIR and write only below a fresh temporary folder.
function(duvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE duvo_options duvo_test_support ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE DUVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" DUVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Each test runs in a scratch folder of its own, so a stray relative path never
  # lands in the source tree or in another test's way.
  set(work_dir ${CMAKE_BINARY_DIR}/test-work/${name})
  file(MAKE_DIRECTORY ${work_dir})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${work_dir})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "DUVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
