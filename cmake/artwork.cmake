# Our artwork: SVG sources in assets/, rendered to PNG by rsvg-convert at
# build time. The built-in images become the library qv_embedded_images, the
# default theme becomes gfx/handdrawn.zip beside the executable, and the
# application icon is installed in the hicolor sizes.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
include(GNUInstallDirs)

set(QUORVEL_IMAGE_KEYS
  Convert InFiles InFolder New Add OutFolder OutFormat FavFolder ImportFiles ExportFiles Exit
  Copy Delete SelectAll Error Preferences CustomConverter Help Email Web Updates About)
set(art_src ${CMAKE_SOURCE_DIR}/assets)
set(art_out ${CMAKE_BINARY_DIR}/art)

# Renders one SVG at w x h pixels; appends the PNG to the list named by out_list.
function(quorvel_render svg png w h out_list)
  get_filename_component(dir ${png} DIRECTORY)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${RSVG_CONVERT} -w ${w} -h ${h} -o ${png} ${svg}
    DEPENDS ${svg} VERBATIM)
  set(${out_list} ${${out_list}} ${png} PARENT_SCOPE)
endfunction()

# --- built-in images ---------------------------------------------------------
set(builtin_pngs "")
set(manifest "")
# name, svg, width, height: each also at twice the size as name@2x.
macro(quorvel_builtin name svg w h)
  math(EXPR w2 "${w} * 2")
  math(EXPR h2 "${h} * 2")
  quorvel_render(${svg} ${art_out}/builtin/${name}.png ${w} ${h} builtin_pngs)
  quorvel_render(${svg} ${art_out}/builtin/${name}_2x.png ${w2} ${h2} builtin_pngs)
  string(APPEND manifest "${name}|${art_out}/builtin/${name}.png\n${name}@2x|${art_out}/builtin/${name}_2x.png\n")
endmacro()
foreach(key IN LISTS QUORVEL_IMAGE_KEYS)
  quorvel_builtin(${key}_16 ${art_src}/icons/${key}.svg 16 16)
endforeach()
# The toolbar's pictures at every "UI Size" edge above 16, so a large toolbar
# shows no small picture in a large slot.
set(QUORVEL_TOOLBAR_EDGES 24 32 48 64)
foreach(key IN LISTS QUORVEL_IMAGE_KEYS)
  foreach(edge IN LISTS QUORVEL_TOOLBAR_EDGES)
    quorvel_builtin(toolbar/${key}_${edge} ${art_src}/icons/${key}.svg ${edge} ${edge})
  endforeach()
endforeach()
quorvel_builtin(Convert_64 ${art_src}/icons/Convert_64.svg 64 64)
quorvel_builtin(Banner ${art_src}/icons/Banner.svg 360 40)
quorvel_builtin(Picture ${art_src}/icons/Picture.svg 270 75)
file(WRITE ${art_out}/builtin_manifest.txt.in "${manifest}")
configure_file(${art_out}/builtin_manifest.txt.in ${art_out}/builtin_manifest.txt COPYONLY)

add_custom_command(OUTPUT ${art_out}/embedded_images.cpp
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${art_out}/builtin_manifest.txt
          -DOUTPUT=${art_out}/embedded_images.cpp -P ${CMAKE_SOURCE_DIR}/cmake/embed_images.cmake
  DEPENDS ${builtin_pngs} ${art_out}/builtin_manifest.txt ${CMAKE_SOURCE_DIR}/cmake/embed_images.cmake
  COMMENT "Embedding the built-in images" VERBATIM)
add_library(qv_embedded_images STATIC ${art_out}/embedded_images.cpp)
target_include_directories(qv_embedded_images PUBLIC ${CMAKE_SOURCE_DIR}/src)

# --- the default theme "handdrawn" -------------------------------------------
# Base name per key: the key in lower case; toolbar sizes from the larger
# drawing, 16 px from its own simpler drawing.
set(theme_stage ${art_out}/handdrawn)
set(theme_pngs "")
set(theme_entries theme.cfg)
foreach(key IN LISTS QUORVEL_IMAGE_KEYS)
  string(TOLOWER ${key} base)
  quorvel_render(${art_src}/handdrawn/${base}_16.svg ${theme_stage}/${base}_16.png 16 16 theme_pngs)
  list(APPEND theme_entries ${base}_16.png)
  foreach(size 24 32 48 64)
    quorvel_render(${art_src}/handdrawn/${base}.svg ${theme_stage}/${base}_${size}.png ${size} ${size} theme_pngs)
    list(APPEND theme_entries ${base}_${size}.png)
  endforeach()
endforeach()
quorvel_render(${art_src}/handdrawn/convert_button.svg ${theme_stage}/convert_button_64.png 64 64 theme_pngs)
list(APPEND theme_entries convert_button_64.png)

set(QUORVEL_THEME_ZIP ${CMAKE_BINARY_DIR}/gfx/handdrawn.zip)
add_custom_command(OUTPUT ${QUORVEL_THEME_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy ${art_src}/handdrawn/theme.cfg ${theme_stage}/theme.cfg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gfx
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QUORVEL_THEME_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QUORVEL_THEME_ZIP} --format=zip -- ${theme_entries}
  WORKING_DIRECTORY ${theme_stage}
  DEPENDS ${theme_pngs} ${art_src}/handdrawn/theme.cfg
  COMMENT "Packing gfx/handdrawn.zip" VERBATIM)
add_custom_target(quorvel_theme_handdrawn ALL DEPENDS ${QUORVEL_THEME_ZIP})
install(FILES ${QUORVEL_THEME_ZIP} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/gfx)

# --- application icon ----------------------------------------------------------
set(QUORVEL_APP_ICON_SIZES 16 24 32 48 64 128 256)
set(app_icon_pngs "")
foreach(size IN LISTS QUORVEL_APP_ICON_SIZES)
  # The 16 px icon has its own simpler drawing.
  if(size EQUAL 16)
    set(svg ${art_src}/app/quorvel_16.svg)
  else()
    set(svg ${art_src}/app/quorvel.svg)
  endif()
  quorvel_render(${svg} ${art_out}/app/quorvel_${size}.png ${size} ${size} app_icon_pngs)
  install(FILES ${art_out}/app/quorvel_${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quorvel.png)
endforeach()
add_custom_target(quorvel_app_icon ALL DEPENDS ${app_icon_pngs})
install(FILES ${art_src}/app/quorvel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
