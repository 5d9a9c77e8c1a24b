# One CTest entry per GoogleTest suite: every suite runs in one process, so that a suite's fixtures (the
# service emulator, for one) start once for all its tests, while CTest still runs suites side by side.
# The suites are listed when CTest runs (as gtest_discover_tests's PRE_TEST mode does), named
# "<prefix>.<Suite>"; gtest's own output names every failed test of a suite.
#
# A long suite whose tests share nothing costly can be split into one entry per test, "<prefix>.<Suite>.<Test>",
# so that it does not hold up the whole run on a small machine:
#     set_property(TARGET vt_server_tests APPEND PROPERTY VT_SPLIT_SUITES DownloadManagerTest)
#
# The suites of a program that need something no two of them may use at once (the input focus of the one
# test display) take a resource lock, so that CTest runs them one after another:
#     set_property(TARGET vt_ui_tests PROPERTY VT_RESOURCE_LOCK display)
set(VT_DISCOVER_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/DiscoverTestSuites.cmake")

function(vt_add_test_suites target)
    cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(VT_SUITES_EXECUTABLE \"$<TARGET_FILE:${target}>\")
set(VT_SUITES_PREFIX \"${ARG_PREFIX}\")
set(VT_SUITES_TIMEOUT \"${ARG_TIMEOUT}\")
set(VT_SUITES_LIST_FILE \"${list_file}\")
set(VT_SUITES_SPLIT \"$<TARGET_PROPERTY:${target},VT_SPLIT_SUITES>\")
set(VT_SUITES_RESOURCE_LOCK \"$<TARGET_PROPERTY:${target},VT_RESOURCE_LOCK>\")
set(VT_SUITES_CMAKE \"${CMAKE_COMMAND}\")
include(\"${VT_DISCOVER_SUITES_SCRIPT}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
