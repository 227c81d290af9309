# lumora_gtest_suites(TARGET [OWN_PROCESS suite...] [SHARE_PROCESS [OWN_ENTRY suite...]])
#
# One ctest entry per GoogleTest suite of TARGET (`--gtest_filter=Suite.*`), named after the
# suite: a test program then starts once per suite instead of once per test, and the failing
# test is named in the entry's output. The suites listed under OWN_PROCESS (tests that each need
# a process of their own) get one entry per test, named Suite.Test, as gtest_discover_tests
# names them.
#
# With SHARE_PROCESS the other suites (but those listed under OWN_ENTRY, which keep an entry and
# a process each) run together in one process, the entry TARGET.shared_process; each still has its
# own entry, named after it, which reports its tests from that run's results and fails when one of
# them failed. ctest runs the shared process before any of them (a fixture), also when a filter
# (-R) selects only one suite.
#
# The list is read from the program itself (`--gtest_list_tests`, through the cross-compiling
# emulator) when ctest starts and the program (or this file's settings, such as the OWN_PROCESS
# list) is newer than the list, so a new test or suite needs no change here.
set(_LUMORA_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gtest_suites_discover.cmake)
set(_LUMORA_GTEST_RESULTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gtest_suite_results.cmake)

function(lumora_gtest_suites target)
    cmake_parse_arguments(ARG "SHARE_PROCESS" "" "OWN_PROCESS;OWN_ENTRY" ${ARGN})
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
    set(list_file ${base}_suites.cmake)
    set(include_file ${base}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${list_file}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${_LUMORA_GTEST_SUITES_SCRIPT}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${include_file}]==])
    set(LUMORA_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
    set(LUMORA_EMULATOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
    set(LUMORA_OWN_PROCESS [==[${ARG_OWN_PROCESS}]==])
    set(LUMORA_SHARE_PROCESS [==[${ARG_SHARE_PROCESS}]==])
    set(LUMORA_OWN_ENTRY [==[${ARG_OWN_ENTRY}]==])
    set(LUMORA_SHARED_NAME [==[${target}.shared_process]==])
    set(LUMORA_SHARED_RUNNER [==[${CMAKE_SOURCE_DIR}/scripts/run-shared-suites.sh]==])
    set(LUMORA_RESULTS_READER [==[${_LUMORA_GTEST_RESULTS_SCRIPT}]==])
    set(LUMORA_RESULTS [==[${base}_shared_results.json]==])
    set(LUMORA_CMAKE [==[${CMAKE_COMMAND}]==])
    set(LUMORA_LIST_FILE [==[${list_file}]==])
    include([==[${_LUMORA_GTEST_SUITES_SCRIPT}]==])
  endif()
  include([==[${list_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
