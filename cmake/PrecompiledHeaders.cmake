# JUCE's module headers (and GoogleTest's, for the test programs) are parsed once per build instead of once
# per source file. A precompiled header only works with the flags it was made with: every layer library
# shares one made by vt_core (position-independent code), every test program one made by the first test
# program (position-independent executable, GoogleTest's definitions). Targets with flags of their own (the
# application, the helper programs, the benchmarks) compile without one.
# Off by default: with GCC the gain on a cold build is small, and ccache then misses on most files that use
# a header (the header file is made anew in every build folder), which makes warm rebuilds much slower.
option(VT_PRECOMPILE_HEADERS "Precompile JUCE's and GoogleTest's headers" OFF)

set(VT_PCH_JUCE_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_cryptography/juce_cryptography.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>)
set(VT_PCH_LIBRARY_HEADERS ${VT_PCH_JUCE_HEADERS})
set(VT_PCH_TEST_HEADERS ${VT_PCH_JUCE_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# Gives a target the shared precompiled header of its kind: LIBRARY (layer libraries, the tests' support
# library) or TEST (test programs). The first target of a kind makes the header, the others reuse it, so
# the first must have no definitions that the others lack.
function(vt_use_precompiled_headers target kind)
    if(NOT VT_PRECOMPILE_HEADERS)
        return()
    endif()
    get_property(donor GLOBAL PROPERTY VT_PCH_DONOR_${kind})
    if(donor)
        target_precompile_headers(${target} REUSE_FROM ${donor})
    else()
        target_precompile_headers(${target} PRIVATE ${VT_PCH_${kind}_HEADERS})
        set_property(GLOBAL PROPERTY VT_PCH_DONOR_${kind} ${target})
    endif()
endfunction()
