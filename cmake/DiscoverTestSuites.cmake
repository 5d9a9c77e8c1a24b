# Included by CTest (see TestSuites.cmake): lists the suites of one test executable, when it is newer than
# the last listing, and adds one test per suite (per test for the suites named in VT_SUITES_SPLIT).
#
# Run as a script (cmake -DVT_SUITES_FAILURE=reason -P this file), it is the entry of a program whose tests are not
# known (not built, or its listing failed or named no test): it fails with the reason, so that a run never passes
# a program of which it ran nothing.
if(DEFINED VT_SUITES_FAILURE)
    message(FATAL_ERROR "${VT_SUITES_FAILURE}")
endif()
set(VT_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")
macro(vt_suites_fail name reason)
    add_test("${VT_SUITES_PREFIX}.${name}" "${VT_SUITES_CMAKE}" "-DVT_SUITES_FAILURE=${reason}" -P "${VT_SUITES_SCRIPT}")
endmacro()

if(NOT EXISTS "${VT_SUITES_EXECUTABLE}")
    vt_suites_fail(NOT_BUILT "The test program ${VT_SUITES_EXECUTABLE} was not built: none of its tests ran.")
    return()
endif()

# Listed again when the program is newer than the list, or when the split suites or the lock have changed.
set(split_stamp "${VT_SUITES_LIST_FILE}.split")
set(old_split "")
if(EXISTS "${split_stamp}")
    file(READ "${split_stamp}" old_split)
endif()
set(new_split "${VT_SUITES_SPLIT}|${VT_SUITES_RESOURCE_LOCK}")
if("${VT_SUITES_EXECUTABLE}" IS_NEWER_THAN "${VT_SUITES_LIST_FILE}" OR NOT old_split STREQUAL new_split)
    file(WRITE "${split_stamp}" "${new_split}")
    execute_process(COMMAND "${VT_SUITES_EXECUTABLE}" --gtest_list_tests
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
    if(NOT result EQUAL 0)
        file(REMOVE "${VT_SUITES_LIST_FILE}")
        message(WARNING "Listing the tests of ${VT_SUITES_EXECUTABLE} failed (${result}):\n${listing}${errors}")
        vt_suites_fail(NOT_LISTED "Listing the tests of ${VT_SUITES_EXECUTABLE} failed (${result}): none of its tests ran.")
        return()
    endif()

    # Suite lines start in the first column and end in "." (a typed suite adds "  # TypeParam = ...");
    # test lines are indented. Suite names hold no ";", so the lines can become a list.
    string(REPLACE ";" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    set(suite "")
    set(tests "")
    foreach(line IN LISTS lines ITEMS "")
        if(line MATCHES "^  ([^ ]+)")
            set(test "${CMAKE_MATCH_1}")
            if(NOT test MATCHES "^DISABLED_")
                list(APPEND tests "${test}")
            endif()
            continue()
        endif()
        # A new suite (or the end): write out the one before it.
        if(suite AND tests AND NOT suite MATCHES "(^|/)DISABLED_")
            list(FIND VT_SUITES_SPLIT "${suite}" split)
            if(split GREATER -1)
                set(entries "")
                foreach(test IN LISTS tests)
                    list(APPEND entries "${suite}.${test}|${suite}.${test}")
                endforeach()
            else()
                set(entries "${suite}|${suite}.*")
            endif()
            foreach(entry IN LISTS entries)
                string(REPLACE "|" ";" entry "${entry}")
                list(GET entry 0 name)
                list(GET entry 1 filter)
                set(name "${VT_SUITES_PREFIX}.${name}")
                string(APPEND content
                    "add_test([=[${name}]=] [=[${VT_SUITES_EXECUTABLE}]=] [=[--gtest_filter=${filter}]=])\n"
                    "set_tests_properties([=[${name}]=] PROPERTIES TIMEOUT ${VT_SUITES_TIMEOUT})\n")
                if(VT_SUITES_RESOURCE_LOCK)
                    string(APPEND content "set_tests_properties([=[${name}]=] PROPERTIES RESOURCE_LOCK ${VT_SUITES_RESOURCE_LOCK})\n")
                endif()
            endforeach()
        endif()
        set(suite "")
        set(tests "")
        if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
            set(suite "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    # A program of tests that lists none was not listed properly: kept, the empty list would run nothing for it
    # until the program is built again. Fail its entry, and list it again next time.
    if(content STREQUAL "")
        file(REMOVE "${VT_SUITES_LIST_FILE}" "${split_stamp}")
        message(WARNING "Listing the tests of ${VT_SUITES_EXECUTABLE} gave no test:\n${listing}${errors}")
        vt_suites_fail(NOT_LISTED "Listing the tests of ${VT_SUITES_EXECUTABLE} named no test: none of its tests ran.")
        return()
    endif()
    file(WRITE "${VT_SUITES_LIST_FILE}" "${content}")
endif()

include("${VT_SUITES_LIST_FILE}")
