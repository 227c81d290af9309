# Run by ctest (see gtest_suites.cmake): lists the tests of LUMORA_EXECUTABLE and writes the
# ctest entries of its suites to LUMORA_LIST_FILE. Inputs: LUMORA_EXECUTABLE, LUMORA_EMULATOR,
# LUMORA_OWN_PROCESS (suites whose tests each get their own entry), LUMORA_SHARE_PROCESS (the
# other suites share one process but LUMORA_OWN_ENTRY's), LUMORA_SHARED_NAME, LUMORA_SHARED_RUNNER,
# LUMORA_RESULTS_READER, LUMORA_RESULTS, LUMORA_CMAKE, LUMORA_LIST_FILE.
execute_process(
    COMMAND ${LUMORA_EMULATOR} ${LUMORA_EXECUTABLE} --gtest_list_tests
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${LUMORA_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
endif()

# The listing: "Suite." on a line of its own, then "  Test" lines; a parameterised suite or test
# carries a "  # GetParam() = ..." comment, which is no part of its name.
string(REPLACE "\r" "" output "${output}")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(tests_${suite} "")
    elseif(line MATCHES "^  ([^ ]+)$" AND DEFINED suite)
        list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
    endif()
endforeach()

function(bracket out)
    set(text "")
    foreach(arg IN LISTS ARGN)
        string(APPEND text " [==[${arg}]==]")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

bracket(command ${LUMORA_EMULATOR} ${LUMORA_EXECUTABLE})
set(content "")
set(count 0)
set(shared "")
foreach(suite IN LISTS suites)
    list(FIND LUMORA_OWN_PROCESS "${suite}" own)  # ctest reads this file under old policies: no IN_LIST
    list(FIND LUMORA_OWN_ENTRY "${suite}" own_entry)
    if(own GREATER -1)
        foreach(test IN LISTS tests_${suite})
            set(name "${suite}.${test}")
            string(APPEND content "add_test([==[${name}]==]${command} [==[--gtest_filter=${name}]==])\n"
                "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT 300 RESOURCE_GROUPS slots:1"
                " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
            math(EXPR count "${count} + 1")
        endforeach()
    elseif(LUMORA_SHARE_PROCESS AND own_entry EQUAL -1)
        # Run in the shared process (the fixture's entry, written below); this entry reports it.
        list(APPEND shared "${suite}")
        bracket(report ${LUMORA_CMAKE} -DRESULTS=${LUMORA_RESULTS} -DSUITE=${suite} -P ${LUMORA_RESULTS_READER})
        string(APPEND content "add_test([==[${suite}]==]${report})\n"
            "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT 60 FIXTURES_REQUIRED [==[${LUMORA_SHARED_NAME}]==])\n")
        math(EXPR count "${count} + 1")
    else()
        list(LENGTH tests_${suite} n)
        # A test may take up to five minutes, as when each had its own entry; a suite that hangs
        # is stopped after ten.
        set(timeout 600)
        if(n EQUAL 1)
            set(timeout 300)
        endif()
        string(APPEND content "add_test([==[${suite}]==]${command} [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${timeout} RESOURCE_GROUPS slots:1)\n")
        math(EXPR count "${count} + 1")
    endif()
endforeach()
if(shared)
    # One process for the shared suites: a fixture that ctest runs before any of their entries,
    # also when a filter selects only one of them.
    list(JOIN shared ".*:" filter)
    bracket(run bash ${LUMORA_SHARED_RUNNER} ${LUMORA_RESULTS} ${LUMORA_EMULATOR} ${LUMORA_EXECUTABLE}
            --gtest_filter=${filter}.*)
    string(APPEND content "add_test([==[${LUMORA_SHARED_NAME}]==]${run})\n"
        "set_tests_properties([==[${LUMORA_SHARED_NAME}]==] PROPERTIES TIMEOUT 900 RESOURCE_GROUPS slots:1"
        " FIXTURES_SETUP [==[${LUMORA_SHARED_NAME}]==])\n")
endif()
if(count EQUAL 0)
    message(FATAL_ERROR "${LUMORA_EXECUTABLE} lists no tests:\n${output}")
endif()
file(WRITE "${LUMORA_LIST_FILE}" "${content}")
