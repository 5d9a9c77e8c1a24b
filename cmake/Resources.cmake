# Embedded resources: one binary-data target, namespace BinaryData.
file(GLOB VT_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/environments/*"
    "${CMAKE_SOURCE_DIR}/resources/config/*")

# The icon font is made from its glyph table by our own script (Debian's python3-fonttools and Fork Awesome,
# both installed by scripts/install-deps) whenever the table or the script changes.
set(VT_ICON_FONT_SCRIPT "${CMAKE_SOURCE_DIR}/tools/iconfont/make_icon_font.py")
set(VT_ICON_FONT_TABLE "${CMAKE_SOURCE_DIR}/tools/iconfont/glyphs.tsv")
set(VT_ICON_FONT "${CMAKE_BINARY_DIR}/generated/resources/HarbexIcons.ttf")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VT_ICON_FONT_SCRIPT}" "${VT_ICON_FONT_TABLE}")
execute_process(COMMAND /usr/bin/python3 "${VT_ICON_FONT_SCRIPT}" "${VT_ICON_FONT}" --table "${VT_ICON_FONT_TABLE}"
    RESULT_VARIABLE vt_icon_font_result)
if(NOT vt_icon_font_result EQUAL 0)
    message(FATAL_ERROR "Making the icon font failed (is python3-fonttools installed? run scripts/install-deps)")
endif()
list(APPEND VT_RESOURCE_FILES "${VT_ICON_FONT}")

juce_add_binary_data(vt_resources NAMESPACE BinaryData HEADER_NAME BinaryData.h SOURCES ${VT_RESOURCE_FILES})
# JUCE's rule reruns only when the list of files changes: have it follow their contents too.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_vt_resources/JuceLibraryCode/BinaryData.h"
    APPEND DEPENDS ${VT_RESOURCE_FILES})

configure_file("${CMAKE_SOURCE_DIR}/cmake/VTVersion.h.in" "${CMAKE_BINARY_DIR}/generated/VTVersion.h" @ONLY)

# The text fonts of the user interface: free fonts from Debian (fonts-dejavu-core), embedded.
juce_add_binary_data(vt_ui_fonts NAMESPACE UIFonts HEADER_NAME UIFonts.h SOURCES
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
