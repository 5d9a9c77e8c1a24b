# Included by CTest (see TestSuites.cmake): lists the suites of one test executable, when it is newer than
# the last listing, and adds one test per suite.
if(NOT EXISTS "${VT_SUITES_EXECUTABLE}")
    add_test("${VT_SUITES_PREFIX}.NOT_BUILT" "${VT_SUITES_EXECUTABLE}")
    return()
endif()

if("${VT_SUITES_EXECUTABLE}" IS_NEWER_THAN "${VT_SUITES_LIST_FILE}")
    execute_process(COMMAND "${VT_SUITES_EXECUTABLE}" --gtest_list_tests
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
    if(NOT result EQUAL 0)
        file(REMOVE "${VT_SUITES_LIST_FILE}")
        message(WARNING "Listing the tests of ${VT_SUITES_EXECUTABLE} failed (${result}):\n${listing}${errors}")
        add_test("${VT_SUITES_PREFIX}.NOT_LISTED" "${VT_SUITES_EXECUTABLE}" --gtest_list_tests)
        return()
    endif()

    # Suite lines start in the first column and end in "." (a typed suite adds "  # TypeParam = ...");
    # test lines are indented. Suite names hold no ";", so the lines can become a list.
    string(REPLACE ";" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    set(suite "")
    set(suite_has_tests FALSE)
    foreach(line IN LISTS lines ITEMS "")
        if(line MATCHES "^  ([^ ]+)")
            if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
                set(suite_has_tests TRUE)
            endif()
            continue()
        endif()
        # A new suite (or the end): write out the one before it.
        if(suite AND suite_has_tests AND NOT suite MATCHES "(^|/)DISABLED_")
            set(name "${VT_SUITES_PREFIX}.${suite}")
            string(APPEND content
                "add_test([=[${name}]=] [=[${VT_SUITES_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
                "set_tests_properties([=[${name}]=] PROPERTIES TIMEOUT ${VT_SUITES_TIMEOUT})\n")
        endif()
        set(suite "")
        set(suite_has_tests FALSE)
        if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
            set(suite "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    file(WRITE "${VT_SUITES_LIST_FILE}" "${content}")
endif()

include("${VT_SUITES_LIST_FILE}")
