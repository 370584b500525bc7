# Product identity: every name, address and the version the product carries,
# set here once. The code gets them as core/build_identity.h (generated from
# src/core/build_identity.h.in); the package reads the same variables.
set(QUORVEL_PRODUCT_NAME "Tavrolin PNG to DDS")
set(QUORVEL_VENDOR "Tavrolin Software")
# The folder of the settings below the configuration folder.
set(QUORVEL_VENDOR_FOLDER "Tavrolin")
set(QUORVEL_COPYRIGHT_YEARS "2008-2026")
set(QUORVEL_WEB_ADDRESS "https://www.tavrolin.example/")
set(QUORVEL_SUPPORT_ADDRESS "support@tavrolin.example")

# The version is the project's (project() in CMakeLists.txt). The code and the
# update check use it as one number of a digit per part: 2.5.0 is 250.
foreach(part MAJOR MINOR PATCH)
  if(NOT PROJECT_VERSION_${part} MATCHES "^[0-9]$")
    message(FATAL_ERROR "version ${PROJECT_VERSION}: each part must be one digit for the version code")
  endif()
endforeach()
math(EXPR QUORVEL_VERSION_CODE
  "${PROJECT_VERSION_MAJOR} * 100 + ${PROJECT_VERSION_MINOR} * 10 + ${PROJECT_VERSION_PATCH}")

set(QUORVEL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/core/build_identity.h.in
  ${QUORVEL_GENERATED_DIR}/core/build_identity.h @ONLY)
# Where every target of ours finds the headers: the sources and the generated ones.
set(QUORVEL_INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/src ${QUORVEL_GENERATED_DIR})
