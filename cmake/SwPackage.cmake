# The Debian package: `cpack -G DEB` in the build folder writes splicewell_<version>_amd64.deb.
# The libraries it needs come from dpkg-shlibdeps; what the program loads or runs at run time
# is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME splicewell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pelmorak Software")
set(CPACK_PACKAGE_CONTACT "Pelmorak Software <support@pelmorak-software.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join audio files into one file")
set(CPACK_PACKAGE_DESCRIPTION
  "Splicewell joins MP3, MP2, Musepack, Ogg Vorbis, WMA, FLAC, Monkey's Audio, M4A/MP4,
WAVE, WavPack and AAC files into one file in one of ten output formats, with the
tags of the result, optional silence and replay gain, and a CUE sheet marking
where each source starts. It also checks MPEG audio and FLAC files for damage.
The command-line program splicewell-cli works on the same core.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.pelmorak-software.com/splicewell/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so invisible to dpkg-shlibdeps: the window system plug-ins (X11 here,
# Wayland among the recommendations); the HTTPS back end comes with libqt6network6.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The encoders and gain tools a join runs; without one, its output format reports a failure.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "lame, flac, vorbis-tools, musepack-tools, wavpack, mp3gain, vorbisgain, xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
