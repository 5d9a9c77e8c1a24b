# Embedded resources: one binary-data target, namespace BinaryData.
file(GLOB VT_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/environments/*"
    "${CMAKE_SOURCE_DIR}/resources/config/*")

juce_add_binary_data(vt_resources NAMESPACE BinaryData HEADER_NAME BinaryData.h SOURCES ${VT_RESOURCE_FILES})

configure_file("${CMAKE_SOURCE_DIR}/cmake/VTVersion.h.in" "${CMAKE_BINARY_DIR}/generated/VTVersion.h" @ONLY)

# The text fonts of the user interface: free fonts from Debian (fonts-dejavu-core), embedded.
juce_add_binary_data(vt_ui_fonts NAMESPACE UIFonts HEADER_NAME UIFonts.h SOURCES
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
