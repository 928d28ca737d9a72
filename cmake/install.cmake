# What `cmake --install` puts where, and the Debian package made from it
# (packaging/cpack.cmake). All install rules live here rather than in the
# rooms' own CMakeLists, so that the rooms stay about building.
#
#   bin/yexintro, bin/yex-sc5
#   share/man/man1/yexintro.1.gz, yex-sc5.1.gz
#   share/applications/org.yexintro.YexIntro.desktop, share/metainfo/...
#   share/icons/hicolor/NxN/apps/yexintro.png
#   share/bash-completion/completions/yexintro, yex-sc5
#   share/yexintro/site: the web site, when the web preset has built it (YEX_INSTALL_SITE)
#   share/doc/yexintro/: README.md, FIDELITY.md, their pictures in docs/,
#     the built-in picture as examples/intro.sc5, copyright
include(GNUInstallDirs)

# The release: the version is project()'s; these name the rest.
set(YEX_RELEASE_DATE "2026-12-21")
set(YEX_HOMEPAGE "https://yexintro.org" CACHE STRING "The project's home page (AppStream, the package)")
set(YEX_MAINTAINER "YEX Intro developers <maintainers@yexintro.org>" CACHE STRING
    "Who the Debian package names as its maintainer")
# No licence has been chosen for the program yet: all rights are reserved.
set(YEX_PROJECT_LICENSE "LicenseRef-proprietary")

# The Windows programs are packed by scripts/dist.sh into a zip instead.
if(NOT YEX_PLATFORM STREQUAL "host" OR WIN32)
  return()
endif()

set(YEX_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")
set(YEX_PACKAGING_OUT "${CMAKE_BINARY_DIR}/packaging")

install(TARGETS yexintro yex-sc5 RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Man pages: the version and the paths filled in, then compressed as Debian
# wants them (-n: no name or time stamp inside, so every build gives the
# same bytes).
find_program(YEX_GZIP gzip REQUIRED)
set(man_outputs)
foreach(page yexintro.1 yex-sc5.1)
  configure_file("${YEX_PACKAGING_DIR}/man/${page}.in" "${YEX_PACKAGING_OUT}/man/${page}" @ONLY)
  add_custom_command(
    OUTPUT "${YEX_PACKAGING_OUT}/man/${page}.gz"
    COMMAND "${YEX_GZIP}" -9nc "${YEX_PACKAGING_OUT}/man/${page}" > "${YEX_PACKAGING_OUT}/man/${page}.gz"
    DEPENDS "${YEX_PACKAGING_OUT}/man/${page}"
    COMMENT "Compressing the man page ${page}")
  list(APPEND man_outputs "${YEX_PACKAGING_OUT}/man/${page}.gz")
endforeach()
add_custom_target(yex_man ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The menu entry and what software centres show of it.
install(FILES "${YEX_PACKAGING_DIR}/desktop/org.yexintro.YexIntro.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
configure_file("${YEX_PACKAGING_DIR}/desktop/org.yexintro.YexIntro.metainfo.xml.in"
               "${YEX_PACKAGING_OUT}/org.yexintro.YexIntro.metainfo.xml" @ONLY)
install(FILES "${YEX_PACKAGING_OUT}/org.yexintro.YexIntro.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icon, drawn from the built-in picture by yex-sc5 and ImageMagick.
# Debian's own name first: a convert earlier on the PATH may be something else.
# A cross build runs its yex-sc5 through the emulator (cmake/debian-cross.cmake).
find_program(YEX_CONVERT NAMES convert-im6.q16 magick convert)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(WARNING "No emulator runs this cross build's yex-sc5: the menu entry will be installed without its icon")
elseif(YEX_CONVERT)
  set(icon_stamp "${YEX_PACKAGING_OUT}/icons.stamp")
  add_custom_command(
    OUTPUT "${icon_stamp}"
    COMMAND ${CMAKE_COMMAND} -DYEX_SC5=$<TARGET_FILE:yex-sc5> -DPICTURE=${YEX_PICTURE}
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -DCONVERT=${YEX_CONVERT} -DOUT=${YEX_PACKAGING_OUT}/icons -P "${YEX_PACKAGING_DIR}/icons.cmake"
    COMMAND ${CMAKE_COMMAND} -E touch "${icon_stamp}"
    DEPENDS yex-sc5 "${YEX_PICTURE}" "${YEX_PACKAGING_DIR}/icons.cmake"
    COMMENT "Drawing the menu icons from the picture")
  add_custom_target(yex_icons ALL DEPENDS "${icon_stamp}")
  install(DIRECTORY "${YEX_PACKAGING_OUT}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
else()
  message(WARNING "ImageMagick's convert was not found: the menu entry will be installed without its icon")
endif()

# Bash completion, loaded by bash-completion under each program's name.
foreach(program yexintro yex-sc5)
  install(FILES "${YEX_PACKAGING_DIR}/completion/yexintro.bash"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME "${program}")
endforeach()

# The web site, for `yexintro make` to copy (share/yexintro/site, which it
# looks for beside bin/): the host build cannot make it (Emscripten), so the
# site the web preset builds is taken, when it is there at install time
# (scripts/dist.sh and the package test build it first).
set(YEX_INSTALL_SITE "" CACHE STRING
    "A built web site to install as share/yexintro/site (empty: build/web/site, when it is there; OFF: none)")
set(yex_site "${YEX_INSTALL_SITE}")
if(yex_site STREQUAL "")
  set(yex_site "${CMAKE_SOURCE_DIR}/build/web/site")
endif()
if(yex_site)
  install(CODE "if(NOT EXISTS \"${yex_site}/index.html\")
  message(STATUS \"No web site in ${yex_site} (cmake --preset web && cmake --build --preset web): yexintro make will need --site\")
endif()")
  install(DIRECTORY "${yex_site}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/yexintro/site" OPTIONAL)
endif()

install(FILES README.md FIDELITY.md "${YEX_PACKAGING_DIR}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(DIRECTORY docs/ DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs")
install(FILES "${YEX_PICTURE}" DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples" RENAME intro.sc5)

include("${YEX_PACKAGING_DIR}/cpack.cmake")
