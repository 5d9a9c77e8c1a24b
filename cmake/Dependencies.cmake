# System libraries from Debian, found through pkg-config.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(VT_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(VT_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(VT_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(VT_GIO REQUIRED IMPORTED_TARGET gio-2.0)
# Content fingerprints: libcrypto's SHA-256 uses the processor's SHA instructions.
pkg_check_modules(VT_CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
# The system tray's host, asked for directly (the framework does not say whether one runs).
pkg_check_modules(VT_X11 REQUIRED IMPORTED_TARGET x11)

# Debian's JUCE leaves these codecs out of its sources and expects them from the system.
pkg_check_modules(VT_CODECS REQUIRED IMPORTED_TARGET vorbisenc vorbisfile vorbis ogg flac libpng libjpeg zlib)

# The preview engine reads the formats that JUCE has no reader for (AAC/M4A, ALAC, CAF) through FFmpeg's libraries.
pkg_check_modules(VT_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)

if(VT_BUILD_TESTS)
    find_package(GTest REQUIRED)
    # The system's interpreter first: a version-manager shim on the PATH takes ten times as long to start,
    # and the tests start the service emulator hundreds of times.
    find_program(VT_PYTHON_EXECUTABLE python3 PATHS /usr/bin NO_DEFAULT_PATH)
    if(NOT VT_PYTHON_EXECUTABLE)
        find_package(Python3 REQUIRED COMPONENTS Interpreter)
        set(VT_PYTHON_EXECUTABLE "${Python3_EXECUTABLE}" CACHE FILEPATH "Python for the service emulator" FORCE)
    endif()
    include(GoogleTest)
endif()
