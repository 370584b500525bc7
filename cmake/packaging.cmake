# Installing and packing: the executables and modules, the sample, the desktop
# entry, the copyright file and changelog, and the Debian package (CPack). The
# identity of the package comes from cmake/identity.cmake.
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED)

install(TARGETS quorvel quorvel-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The executables look for their modules in ../lib/quorvel/ beside themselves.
# Private modules, not libraries of the system: no shlibs, no ldconfig, not executable.
install(TARGETS quorvel_draw quorvel_engine quorvel_gui LIBRARY DESTINATION lib/quorvel
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_SOURCE_DIR}/assets/sample.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The desktop entry of the window face.
install(FILES ${CMAKE_SOURCE_DIR}/assets/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The package names its maker as the product identity does.
set(QUORVEL_MAINTAINER "${QUORVEL_VENDOR} <${QUORVEL_SUPPORT_ADDRESS}>")
set(QUORVEL_DEB_REVISION 1)
set(QUORVEL_DEB_VERSION "${PROJECT_VERSION}-${QUORVEL_DEB_REVISION}")
# What Debian wants in the package's documentation folder.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  COMMAND ${GZIP_PROGRAM} -9nf -k ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian VERBATIM)
add_custom_target(quorvel_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian/quorvel DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
file(READ ${CMAKE_SOURCE_DIR}/packaging/cpack_project.cmake.in cpack_project_template)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "${QUORVEL_PRODUCT_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_SUPPORT_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of PNG images into DDS textures with mipmaps")
set(CPACK_PACKAGE_DESCRIPTION "${QUORVEL_PRODUCT_NAME} turns PNG images into DDS textures (DXT1) with a
full mipmap chain, for game engines and modding tools. quorvel converts one
file with about a hundred options for rotation, resizing, colour, frames,
watermarks and output names; quorvel-batch converts any number of files in
one run, for build pipelines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUORVEL_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORVEL_WEB_ADDRESS}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The engine module loads FreeImage and libsquish by name at their first call,
# so no binary of the package names them: this library, never installed,
# names them for dpkg-shlibdeps, which takes the packages and their versions
# from it as from any binary.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/loaded_by_name.c "/* Only its NEEDED entries matter. */\n")
add_library(quorvel_loaded_by_name SHARED ${CMAKE_BINARY_DIR}/packaging/loaded_by_name.c)
target_link_options(quorvel_loaded_by_name PRIVATE -Wl,--no-as-needed)
target_link_libraries(quorvel_loaded_by_name PRIVATE ${FREEIMAGE_LIB} ${SQUISH_LIB})
set_target_properties(quorvel_loaded_by_name PROPERTIES EXCLUDE_FROM_ALL FALSE)
# The dependencies are found at packing time (packaging/cpack_project.cmake.in).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/cpack_project.cmake.gen
  CONTENT "${cpack_project_template}" @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/cpack_project.cmake
  INPUT ${CMAKE_BINARY_DIR}/packaging/cpack_project.cmake.gen)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack_project.cmake)
# Text watermarks name Windows faces; these give Qt metric-compatible substitutes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
