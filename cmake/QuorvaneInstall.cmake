# What Quorvane installs (included when QUORVANE_INSTALL is on): the tool in
# the Quorvane_Tool component, the CMake package (find_package(Quorvane)
# gives Quorvane::Quorvane, Quorvane::BuildStep and the build rules) in
# Quorvane_CMake.
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR share/doc/quorvane)  # the package's name, as Debian wants
endif()
include(GNUInstallDirs)
install(TARGETS Quorvane QuorvaneBuildStep EXPORT QuorvaneTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Quorvane_Tool)
include(CMakePackageConfigHelpers)
set(QUORVANE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvane)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorvaneConfig.cmake.in
  "${PROJECT_BINARY_DIR}/QuorvaneConfig.cmake"
  INSTALL_DESTINATION ${QUORVANE_PACKAGE_DIR})
# A host tool: a 32-bit project may use a 64-bit install.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/QuorvaneConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(EXPORT QuorvaneTargets NAMESPACE Quorvane:: DESTINATION ${QUORVANE_PACKAGE_DIR}
  COMPONENT Quorvane_CMake)
install(FILES
  "${PROJECT_BINARY_DIR}/QuorvaneConfig.cmake"
  "${PROJECT_BINARY_DIR}/QuorvaneConfigVersion.cmake"
  ${PROJECT_SOURCE_DIR}/cmake/QuorvaneUniformTable.cmake
  DESTINATION ${QUORVANE_PACKAGE_DIR}
  COMPONENT Quorvane_CMake)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Quorvane_Tool)
# The pages the README links, where its links find them.
file(GLOB _quorvane_pages "${PROJECT_SOURCE_DIR}/doc/*.md")
install(FILES ${_quorvane_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc COMPONENT Quorvane_Tool)
if(UNIX)
  # Where Debian's policy wants them: compressed manual pages and changelog,
  # the licence as the copyright file. The executables are static on
  # purpose (most of a run is starting the process).
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright
    COMPONENT Quorvane_Tool)
  # Debian's alone: the .deb carries it, the .tar.gz does not
  # (QuorvaneCPackOptions.cmake).
  install(FILES ${PROJECT_SOURCE_DIR}/doc/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorvane
    COMPONENT Quorvane_Debian)
  file(WRITE "${PROJECT_BINARY_DIR}/QuorvaneBuildStep.1" ".so man1/Quorvane.1\n")
  find_program(QUORVANE_GZIP gzip)
endif()
if(UNIX AND NOT QUORVANE_GZIP)
  # Without gzip a plain install still works: the pages as they are.
  message(STATUS "Quorvane: no gzip, so the manual pages and changelog are installed uncompressed")
  install(FILES "${PROJECT_SOURCE_DIR}/doc/Quorvane.1" "${PROJECT_BINARY_DIR}/QuorvaneBuildStep.1"
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Quorvane_Tool)
  install(FILES "${PROJECT_SOURCE_DIR}/doc/changelog" DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT Quorvane_Tool)
elseif(UNIX)
  set(compressed "")
  foreach(file "${PROJECT_SOURCE_DIR}/doc/Quorvane.1" "${PROJECT_BINARY_DIR}/QuorvaneBuildStep.1"
               "${PROJECT_SOURCE_DIR}/doc/changelog")
    get_filename_component(name "${file}" NAME)
    add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/${name}.gz"
      COMMAND "${QUORVANE_GZIP}" -9nc "${file}" > "${PROJECT_BINARY_DIR}/${name}.gz"
      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
      DEPENDS "${file}")
    list(APPEND compressed "${PROJECT_BINARY_DIR}/${name}.gz")
  endforeach()
  add_custom_target(quorvane_docs ALL DEPENDS ${compressed})
  install(FILES "${PROJECT_BINARY_DIR}/Quorvane.1.gz"
    "${PROJECT_BINARY_DIR}/QuorvaneBuildStep.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT Quorvane_Tool)
  install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT Quorvane_Tool)
endif()
