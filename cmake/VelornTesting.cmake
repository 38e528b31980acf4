include(GoogleTest)

# Cases of one GoogleTest binary run a few dozen to a process: a process per
# case costs more in start-up (most of all under the sanitizers) than many
# of the cases themselves. CTest splits each binary into shards with
# GoogleTest's own sharding; the count of shards follows the count of cases,
# which is read from the binary when CTest starts.
set(VELORN_CASES_PER_SHARD 24 CACHE STRING "GoogleTest cases per CTest test")
set(_velorn_shard_script "${CMAKE_CURRENT_LIST_DIR}/VelornTestShards.cmake")

# velorn_add_test(<name> SOURCES <files...> LIBS <targets...>
#                  [CASES_PER_SHARD <n>])
# One GoogleTest binary, registered with CTest as <name>/<i>of<n> shards.
# A binary of a few long cases takes fewer cases per shard, so its cases
# spread over the cores instead of ending the run in one process.
function(velorn_add_test name)
  cmake_parse_arguments(ARG "" "CASES_PER_SHARD" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_CASES_PER_SHARD)
    set(ARG_CASES_PER_SHARD ${VELORN_CASES_PER_SHARD})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)

  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_shards_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(_velorn_test_name [==[${name}]==])
set(_velorn_test_exe [==[$<TARGET_FILE:${name}>]==])
set(_velorn_test_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(_velorn_cases_per_shard ${ARG_CASES_PER_SHARD})
include([==[${_velorn_shard_script}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
