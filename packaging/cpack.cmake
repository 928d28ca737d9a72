# The Debian package, made by CPack from the install rules:
#   cd build/default && cpack -G DEB     # yexintro_VERSION_amd64.deb
# The libraries it depends on are found from the programs by dpkg-shlibdeps;
# ffmpeg is only suggested, as only the video recordings need it.
set(CPACK_PACKAGE_NAME "yexintro")
set(CPACK_PACKAGE_VENDOR "The YEX Intro developers")
set(CPACK_PACKAGE_CONTACT "${YEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "YEX BBS #1 advertising intro from MS-DOS, bit for bit")
set(CPACK_PACKAGE_HOMEPAGE_URL "${YEX_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
# A cross build's package is for the architecture it was built for
# (yexintro_VERSION_arm64.deb); otherwise CPack asks dpkg for this machine's.
if(CMAKE_CROSSCOMPILING AND YEX_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${YEX_DEB_ARCH}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack puts the summary before it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The 1990s MS-DOS advertising intro of the YEX BBS #1, brought back bit for
bit: a 16-colour picture fades in from white on a 320x200 VGA screen, a
glowing trail or undulating blue wave-lines run until a key is pressed, the
screen fades to black and the board's coloured information screen is left
in your terminal.

It runs in a window, in a terminal (also over SSH), and records itself as
GIFs, PNG pictures and videos (with ffmpeg) without a display. yex-sc5
turns MSX2 SCREEN 5 pictures to and from PNG, to show pictures of your own.")

# What only the Debian package carries, beside what `cmake --install`
# installs: the changelog Debian's tools read. (Lintian finds nothing to
# override; should it, packaging/lintian-overrides would go to
# share/lintian/overrides/yexintro here, each line with its reason.)
set(deb_extra "${CMAKE_BINARY_DIR}/packaging/deb-extra")
execute_process(COMMAND date -u -R -d "${YEX_RELEASE_DATE} 12:00" OUTPUT_VARIABLE YEX_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${deb_extra}/changelog" @ONLY)
execute_process(COMMAND "${YEX_GZIP}" -9nf "${deb_extra}/changelog")
file(MAKE_DIRECTORY "${deb_extra}/tree/share/doc/yexintro")
file(RENAME "${deb_extra}/changelog.gz" "${deb_extra}/tree/share/doc/yexintro/changelog.gz")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_INSTALLED_DIRECTORIES "${deb_extra}/tree;${CPACK_PACKAGING_INSTALL_PREFIX}")

include(CPack)
