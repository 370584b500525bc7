# Tests of the artwork: the built-in images, the theme archive, the app icon.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ART_LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
quorvel_tests(test_art art qv_embedded_images PNG::PNG PkgConfig::ART_LIBARCHIVE Qt6::Core)
if(TARGET test_art)
  target_compile_definitions(test_art PRIVATE
    QUORVEL_THEME_ZIP="${QUORVEL_THEME_ZIP}"
    QUORVEL_APP_ICON_DIR="${CMAKE_BINARY_DIR}/art/app")
  add_dependencies(test_art quorvel_theme_handdrawn quorvel_app_icon)
endif()
add_test(NAME ArtInstall.ThemeAndIconsAreInstalled
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/art-install
          -P ${CMAKE_CURRENT_SOURCE_DIR}/art/check_art_install.cmake)
