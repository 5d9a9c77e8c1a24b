# LLVM's linker when it is there: the debug test programs link JUCE and their layers many times faster than
# with the default one.
option(VT_USE_LLD "Link with lld when the compiler can use it" ON)
if(VT_USE_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" VT_HAVE_LLD)
    if(VT_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# The debug programs carry their debug information compressed: forty-odd test and benchmark programs each link
# the whole application, and with it uncompressed one test build took over 6 GB of disk. gdb reads compressed
# sections; the sanitizer builds keep theirs plain for the sanitizers' own symbolizers.
if(NOT VT_SANITIZE)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "LINKER:--compress-debug-sections=zlib" VT_HAVE_COMPRESSED_DEBUG_SECTIONS)
    if(VT_HAVE_COMPRESSED_DEBUG_SECTIONS)
        add_link_options(LINKER:--compress-debug-sections=zlib)
    endif()
endif()
