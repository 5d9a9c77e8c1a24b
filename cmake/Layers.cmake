# One static library per folder of src/. A layer's headers are included as "layer/Name.h".
set(VT_WARNING_FLAGS -Wall -Wextra -Wshadow-uncaptured-local -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(VT_WARNING_FLAGS -Wall -Wextra -Wno-missing-field-initializers)
endif()

function(vt_add_layer name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp"
        "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h")
    string(REPLACE "/" "_" target_suffix "${name}")
    set(target vt_${target_suffix})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/generated")
    target_link_libraries(${target} PUBLIC vt_juce ${ARG_DEPENDS})
    target_compile_options(${target} PRIVATE ${VT_WARNING_FLAGS})
    vt_use_precompiled_headers(${target} LIBRARY)
    # Remembered for the tests, which take in the shared-state checks of every layer below theirs.
    set_property(GLOBAL PROPERTY VT_LAYER_DEPENDS_${target} ${ARG_DEPENDS})
endfunction()

# The layer targets (vt_*) among the given targets and everything they depend on, through vt_add_layer.
function(vt_layer_closure out)
    set(result "")
    set(queue ${ARGN})
    while(queue)
        list(POP_FRONT queue item)
        if(item MATCHES "^vt_" AND NOT item IN_LIST result)
            list(APPEND result ${item})
            get_property(dependencies GLOBAL PROPERTY VT_LAYER_DEPENDS_${item})
            list(APPEND queue ${dependencies})
        endif()
    endwhile()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
