# Read by CTest (through each test binary's include file): lists the binary's
# cases once per build of it and adds one CTest test per shard.
if(NOT EXISTS "${_velorn_test_exe}")
  add_test("${_velorn_test_name}_NOT_BUILT" "${_velorn_test_name}_NOT_BUILT")
  return()
endif()

set(_count_file "${_velorn_test_exe}.case-count")
if(EXISTS "${_count_file}" AND "${_count_file}" IS_NEWER_THAN "${_velorn_test_exe}")
  file(READ "${_count_file}" _cases)
else()
  execute_process(COMMAND "${_velorn_test_exe}" --gtest_list_tests
                  WORKING_DIRECTORY "${_velorn_test_dir}"
                  OUTPUT_VARIABLE _list RESULT_VARIABLE _rc TIMEOUT 120)
  if(NOT _rc EQUAL 0)
    # A binary that cannot list its cases still gets a test, which fails
    # and shows why.
    add_test("${_velorn_test_name}" "${_velorn_test_exe}" --gtest_list_tests)
    return()
  endif()
  # Case lines are indented under their suite's line; disabled cases do
  # not run, so they take no share of a shard.
  string(REGEX MATCHALL "\n  [^ \n][^\n]*" _lines "\n${_list}")
  list(FILTER _lines EXCLUDE REGEX "^\n  DISABLED_")
  list(LENGTH _lines _cases)
  file(WRITE "${_count_file}" "${_cases}")
endif()

math(EXPR _shards "(${_cases} + ${_velorn_cases_per_shard} - 1) / ${_velorn_cases_per_shard}")
if(_shards LESS 1)
  set(_shards 1)
endif()
math(EXPR _last "${_shards} - 1")
foreach(_i RANGE ${_last})
  math(EXPR _n "${_i} + 1")
  set(_test "${_velorn_test_name}/${_n}of${_shards}")
  add_test("${_test}" "${_velorn_test_exe}")
  set_tests_properties("${_test}" PROPERTIES
    WORKING_DIRECTORY "${_velorn_test_dir}"
    ENVIRONMENT "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}")
endforeach()
