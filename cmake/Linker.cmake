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
