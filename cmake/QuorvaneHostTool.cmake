# The QuorvaneBuildStep the build rules run when Quorvane is in another
# project's tree (add_subdirectory, FetchContent) and the tool built here
# will not do: cross compiling, the executables built here run on the
# target, not on the build machine; under Ninja Multi-Config each
# configuration has its own. The rules then run the one QUORVANE_HOST_BUILD_STEP
# names (from a package or a host build), or else one built by a build of
# this source of its own, with the build machine's compiler, in Release.
set(QUORVANE_HOST_BUILD_STEP "" CACHE FILEPATH
  "QuorvaneBuildStep for the build machine, run by the build rules when cross compiling (empty: build one with the host's compiler)")

if(QUORVANE_HOST_BUILD_STEP)
  set_property(GLOBAL PROPERTY _QUORVANE_RULE_TOOL "${QUORVANE_HOST_BUILD_STEP}")
  set_property(GLOBAL PROPERTY _QUORVANE_RULE_TOOL_DEPENDS "${QUORVANE_HOST_BUILD_STEP}")
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  find_program(QUORVANE_HOST_CXX NAMES c++ g++ clang++ cl NO_CMAKE_FIND_ROOT_PATH)
else()
  set(QUORVANE_HOST_CXX "${CMAKE_CXX_COMPILER}" CACHE FILEPATH "The compiler of the rules' tool")
endif()
if(NOT QUORVANE_HOST_CXX)
  message(FATAL_ERROR "Quorvane: cross compiling, the build rules need a QuorvaneBuildStep that "
    "runs on this machine, and no C++ compiler for this machine was found to build one. Set "
    "QUORVANE_HOST_BUILD_STEP to one (from a Quorvane package or a build for this machine), or "
    "use find_package(Quorvane) with Quorvane_DIR set to an install for this machine.")
endif()

include(ExternalProject)
set(_quorvane_host_dir "${PROJECT_BINARY_DIR}/host-tool")
set(_quorvane_host_tool "${_quorvane_host_dir}/front_end/QuorvaneBuildStep${CMAKE_HOST_EXECUTABLE_SUFFIX}")
if(NOT CMAKE_HOST_EXECUTABLE_SUFFIX AND CMAKE_HOST_WIN32)
  set(_quorvane_host_tool "${_quorvane_host_tool}.exe")
endif()
# One configuration: a multi-configuration Ninja gives way to plain Ninja.
set(_quorvane_host_generator "${CMAKE_GENERATOR}")
if(CMAKE_GENERATOR STREQUAL "Ninja Multi-Config")
  set(_quorvane_host_generator Ninja)
endif()
# No toolchain file is passed on: the host's own compiler builds it. Its
# build is asked at every build (BUILD_ALWAYS), so a change to Quorvane's
# sources (a bumped submodule) gives the new tool, and its headers, at the
# next build; when nothing changed, that build relinks nothing, the tool
# keeps its time stamp and no rule runs (Ninja's restat, Make's times).
ExternalProject_Add(quorvane_host_tool
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${_quorvane_host_dir}"
  CMAKE_GENERATOR "${_quorvane_host_generator}"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_INSTALL=OFF
             -DCMAKE_CXX_COMPILER=${QUORVANE_HOST_CXX}
  BUILD_COMMAND "${CMAKE_COMMAND}" --build <BINARY_DIR> --config Release --target QuorvaneBuildStep
  BUILD_BYPRODUCTS "${_quorvane_host_tool}"
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE
  EXCLUDE_FROM_ALL TRUE)
set_property(GLOBAL PROPERTY _QUORVANE_RULE_TOOL "${_quorvane_host_tool}")
set_property(GLOBAL PROPERTY _QUORVANE_RULE_TOOL_DEPENDS "${_quorvane_host_tool}"
  quorvane_host_tool)
