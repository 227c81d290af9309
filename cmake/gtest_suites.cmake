# lumora_gtest_suites(TARGET [OWN_PROCESS suite...])
#
# One ctest entry per GoogleTest suite of TARGET (`--gtest_filter=Suite.*`), named after the
# suite: a test program then starts once per suite instead of once per test, and the failing
# test is named in the entry's output. The suites listed under OWN_PROCESS (tests that each need
# a process of their own) get one entry per test, named Suite.Test, as gtest_discover_tests
# names them.
#
# The list is read from the program itself (`--gtest_list_tests`, through the cross-compiling
# emulator) when ctest starts and the program (or this file's settings, such as the OWN_PROCESS
# list) is newer than the list, so a new test or suite needs no change here.
set(_LUMORA_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gtest_suites_discover.cmake)

function(lumora_gtest_suites target)
    cmake_parse_arguments(ARG "" "" "OWN_PROCESS" ${ARGN})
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
