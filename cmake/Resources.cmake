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

# The text fonts of the user interface: free fonts from Debian, embedded (installed by scripts/install-deps;
# the README's "Fonts" says which stands under which name, and their licences).
juce_add_binary_data(vt_ui_fonts NAMESPACE UIFonts HEADER_NAME UIFonts.h SOURCES
    /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Italic.ttf
    /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf
    /usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreadventor-regular.otf
    /usr/share/fonts/opentype/inter/Inter-Bold.otf
    /usr/share/fonts/opentype/inter/Inter-ExtraBold.otf
    /usr/share/fonts/opentype/inter/Inter-Light.otf
    /usr/share/fonts/opentype/inter/Inter-LightItalic.otf
    /usr/share/fonts/opentype/inter/Inter-Medium.otf
    /usr/share/fonts/opentype/inter/Inter-MediumItalic.otf
    /usr/share/fonts/opentype/inter/Inter-Regular.otf
    /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
    /usr/share/fonts/opentype/inter/Inter-Italic.otf
    /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Medium.otf
    /usr/share/fonts/opentype/league-spartan/LeagueSpartan-SemiBold.otf
    /usr/share/fonts/opentype/jura/Jura-Regular.otf
    /usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf
    /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf)
