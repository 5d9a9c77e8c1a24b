# JUCE's modules compiled once into one static library that every target links.
# Module options are set here only, so that they are the same for every target.
find_package(JUCE CONFIG REQUIRED)

add_library(vt_juce STATIC)

target_link_libraries(vt_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_opengl
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::VT_CURL
        PkgConfig::VT_CODECS
        Threads::Threads)

target_compile_definitions(vt_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DISABLE_JUCE_VERSION_PRINTING=1)

# Hand the modules' include folders and definitions on to everything that links the library. The folders are
# system folders to our targets: warnings about the framework's own headers are not ours to mend.
target_include_directories(vt_juce SYSTEM INTERFACE $<TARGET_PROPERTY:vt_juce,INCLUDE_DIRECTORIES>)
# A warning of an optimised build that a system folder does not hold back, since it is raised where the framework's
# code is inlined into ours: its listener list links a call's iterator on the stack into the list for the call's
# length (juce_ListenerList.h), which GCC takes for a dangling pointer at every call. Debug builds, which the tests
# use, inline nothing and keep the warning for our own code.
target_compile_options(vt_juce INTERFACE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-dangling-pointer>)
target_compile_definitions(vt_juce INTERFACE $<TARGET_PROPERTY:vt_juce,COMPILE_DEFINITIONS>)
set_target_properties(vt_juce PROPERTIES UNITY_BUILD OFF)
# JUCE's own sources are not ours to change: keep their deprecation notices (libcurl's old calls) quiet.
target_compile_options(vt_juce PRIVATE -Wno-deprecated-declarations)
# JUCE's JSON reader adds up the digits of an integer in a signed 64-bit value, which overflows on a number too
# long for it; such numbers come from outside (the plugin, the service). Overflow wraps in JUCE's code, so that
# reading them is defined (the value read is wrong, which the readers of the fields check).
target_compile_options(vt_juce PRIVATE -fwrapv)
# JUCE's FLAC reader shifts negative samples left (defined from C++20 on, undefined before): not ours to change.
if(VT_SANITIZE AND NOT VT_SANITIZE STREQUAL "thread")
    target_compile_options(vt_juce PRIVATE -fno-sanitize=shift-base,signed-integer-overflow)
endif()
