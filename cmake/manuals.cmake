# The documentation the build writes: the man pages and bash completions of
# both programs, generated from the option table, and the user manual F1
# opens, generated from the command table and the help. Each is installed.
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED)

add_executable(quorvel_manpage_gen ${CMAKE_SOURCE_DIR}/tools/make_manpage.cpp)
target_link_libraries(quorvel_manpage_gen PRIVATE qv_batch)
add_executable(quorvel_completion_gen ${CMAKE_SOURCE_DIR}/tools/make_completion.cpp)
target_link_libraries(quorvel_completion_gen PRIVATE qv_batch)
set(generated_docs)
foreach(page quorvel quorvel-batch)
  if(page STREQUAL quorvel-batch)
    set(page_mode --batch)
  else()
    set(page_mode)
  endif()
  # Compressed as Debian wants them: best compression, no name or time stamp.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page}.1 ${CMAKE_BINARY_DIR}/${page}.1.gz
    COMMAND quorvel_manpage_gen ${page_mode} ${CMAKE_BINARY_DIR}/${page}.1
    COMMAND ${GZIP_PROGRAM} -9nf -k ${CMAKE_BINARY_DIR}/${page}.1
    DEPENDS quorvel_manpage_gen
    COMMENT "Generating the man page ${page}.1" VERBATIM)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/completion/${page}
    COMMAND quorvel_completion_gen ${page} ${CMAKE_BINARY_DIR}/completion/${page}
    DEPENDS quorvel_completion_gen
    COMMENT "Generating the bash completion of ${page}" VERBATIM)
  list(APPEND generated_docs ${CMAKE_BINARY_DIR}/${page}.1.gz ${CMAKE_BINARY_DIR}/completion/${page})
  install(FILES ${CMAKE_BINARY_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/completion/${page} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()
add_custom_target(quorvel_manpage ALL DEPENDS ${generated_docs})

# The user manual: beside the executable in a build, in the doc folder when installed.
add_executable(quorvel_manual_gen ${CMAKE_SOURCE_DIR}/tools/make_manual.cpp ${CMAKE_SOURCE_DIR}/src/gui/commands.cpp)
target_link_libraries(quorvel_manual_gen PRIVATE qv_cli)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/quorvel.html
  COMMAND quorvel_manual_gen ${CMAKE_BINARY_DIR}/quorvel.html
  DEPENDS quorvel_manual_gen
  COMMENT "Generating the user manual quorvel.html" VERBATIM)
add_custom_target(quorvel_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/quorvel.html)
install(FILES ${CMAKE_BINARY_DIR}/quorvel.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
