# Build rules that turn compiled shaders into uniform table headers.
#
# quorvane_uniform_table(<out-var> SHADER <file.cso> [OUTPUT <file.h>]
#                        [DEPENDS <file or target> ...])
#
#   Adds a rule that writes one header, rebuilt whenever the shader (or the
#   tool) changes, and sets <out-var> to the header's full path (followed by
#   the rule's stamp file under every generator but Ninja's); add "${<out-var>}" to a target's
#   sources so the rule runs before what includes it. OUTPUT
#   defaults to <shader name>_refl.h in the current binary folder; a relative
#   OUTPUT is taken from there too.
#
# quorvane_target_uniform_tables(<target> SHADERS <a.cso> [<b.cso> ...]
#                                [OUTPUT_DIR <dir>] [DEPENDS <file or target> ...]
#                                [SCOPE PRIVATE|PUBLIC|INTERFACE])
#
#   One header <shader name>_refl.h per shader in OUTPUT_DIR (default: the
#   current binary folder), made by a custom target <target>_uniform_tables
#   (numbered _2, _3, ... for later calls) that <target> waits for, and the
#   folder added to <target>'s include path with SCOPE (default PRIVATE;
#   INTERFACE for an INTERFACE library; PUBLIC passes it on to what links
#   <target>). A custom target gets no include path. Two shaders whose
#   headers would have the same name, in any case, are refused here, at
#   configure time.
#
# quorvane_add_uniform_tables(<name> SHADERS <a.cso> [<b.cso> ...]
#                             [OUTPUT_DIR <dir>] [DEPENDS <file or target> ...])
#
#   The same headers, made once, for many targets: <name> is an INTERFACE
#   library that others link (target_link_libraries(game PRIVATE <name>)),
#   which gives them the headers' folder and builds the headers before
#   them. OUTPUT_DIR defaults to <current binary folder>/<name>.
#
# A relative shader path is taken from the current source folder, or from
# the binary folder when a rule of the same folder generates it there (as
# add_custom_command takes DEPENDS). DEPENDS names what else the rules wait
# for: the target that compiles the shaders in another folder, which Make
# needs to know.
#
# <shader name> is the shader's file name without its last extension, with
# every character that cannot stand in a C++ identifier replaced by '_' and
# a '_' in front of a leading digit: sky.vs.cso gives sky_vs_refl.h,
# post-fx.cso post_fx_refl.h, 2d_blit.cso _2d_blit_refl.h.
#
# The array in a header is named after the header's file name without its
# extension (simple_ps_refl for simple_ps_refl.h), whatever folder it is in.
#
# The rules run QuorvaneBuildStep, which writes the header only when the run
# succeeded and its bytes change. So a failed or killed run leaves no
# header a later build could take for an up-to-date one, and a rebuilt or
# upgraded tool recompiles nothing whose header stayed the same: Ninja
# re-checks the header after the rule (restat); no other generator's build
# tool does (Make, MSBuild, Xcode), so there the rule's output is a stamp
# file beside the header (<header>.stamp), touched after every successful
# run (_quorvane_rule_shape). Under Make a header deleted by hand comes back
# at the next build (_quorvane_restore_deleted_headers); under Visual Studio
# and Xcode, once its stamp is deleted too (or after a clean, which removes
# the stamps and leaves the headers).

include_guard(GLOBAL)

# What a rule declares as its output under `generator`: "header" where the
# build tool re-checks an output after its rule and so sees that a header
# kept its time stamp (Ninja's restat, which CMake's Ninja generators ask
# for), "stamp" everywhere else. Without the re-check, a header the tool
# left alone would stay older than the shader and the tool, and its rule
# would run at every build: under Make, MSBuild (whose fast up-to-date check
# would then never pass) and Xcode alike.
function(_quorvane_rule_shape generator out_var)
  if(generator MATCHES "^Ninja")
    set(${out_var} header PARENT_SCOPE)
  else()
    set(${out_var} stamp PARENT_SCOPE)
  endif()
endfunction()

# The array is named after the header's file name up to its last dot (all
# of it when the only dot comes first); the header must compile.
function(_quorvane_check_array_name output)
  get_filename_component(output_name "${output}" NAME)
  string(FIND "${output_name}" "." last_dot REVERSE)
  if(last_dot GREATER 0)
    string(SUBSTRING "${output_name}" 0 ${last_dot} array)
  else()
    set(array "${output_name}")
  endif()
  string(MAKE_C_IDENTIFIER "${array}" identifier)
  if(NOT array STREQUAL identifier)
    message(FATAL_ERROR "Quorvane: the header ${output} would name its array '${array}', which "
      "is not a C++ identifier; give it a file name that is one up to its last dot (such as "
      "${identifier}.h)")
  endif()
endfunction()

# The tool the rules run (`tool`) and the target it comes from
# (`tool_depends`), set in the caller. Cross compiling in the tree, it is one
# built for the build machine (QuorvaneHostTool.cmake).
macro(_quorvane_rule_tool)
  get_property(tool GLOBAL PROPERTY _QUORVANE_RULE_TOOL)
  get_property(tool_depends GLOBAL PROPERTY _QUORVANE_RULE_TOOL_DEPENDS)
  if("${tool}" STREQUAL "")
    set(tool "$<TARGET_FILE:Quorvane::BuildStep>")
    set(tool_depends Quorvane::BuildStep)
  endif()
endmacro()

# `shader` made absolute as add_custom_command takes a relative DEPENDS:
# from the binary folder when a rule of this folder generates it there,
# otherwise from the source folder.
macro(_quorvane_absolute_shader)
  if(NOT IS_ABSOLUTE "${shader}")
    get_source_file_property(generated "${CMAKE_CURRENT_BINARY_DIR}/${shader}" GENERATED)
    if(generated)
      get_filename_component(shader "${CMAKE_CURRENT_BINARY_DIR}/${shader}" ABSOLUTE)
    else()
      get_filename_component(shader "${CMAKE_CURRENT_SOURCE_DIR}/${shader}" ABSOLUTE)
    endif()
  endif()
endmacro()

# Every header has one rule: two would race to write it. Compared without
# regard to case: on Windows and macOS Sky_refl.h and sky_refl.h are one
# file.
macro(_quorvane_claim_header)
  string(TOLOWER "${header}" key)
  get_property(taken GLOBAL PROPERTY "_QUORVANE_HEADER ${key}")
  if(taken)
    message(FATAL_ERROR "Quorvane: ${shader} and ${taken} would both write ${header}; give "
      "their headers different names or folders")
  endif()
  set_property(GLOBAL PROPERTY "_QUORVANE_HEADER ${key}" "${shader}")
endmacro()

# The rule that writes `header` from `shader`. Under every generator but
# Ninja's its output is the stamp, which the build step touches itself, and
# its COMMENT is empty, so that Make starts no process to echo one. The
# header is not declared a by-product: the stamp alone orders the rule
# before the compiles, and declaring thousands of by-products cost a third
# of the configure time.
macro(_quorvane_add_rule)
  if(shape STREQUAL "stamp")
    add_custom_command(
      OUTPUT "${header}.stamp"
      COMMAND "${tool}" "${shader}" "${header}" "${header}.stamp"
      DEPENDS "${shader}" ${tool_depends} ${depends}
      COMMENT ""
      VERBATIM)
  else()
    add_custom_command(
      OUTPUT "${header}"
      COMMAND "${tool}" "${shader}" "${header}"
      DEPENDS "${shader}" ${tool_depends} ${depends}
      COMMENT "Writing the uniform table ${header}"
      VERBATIM)
  endif()
endmacro()

# One rule per shader, each writing its default header in `output_dir`, and
# the custom target `rules` that builds their outputs (the headers, or their
# stamps).
#
# Configuring 10,000 shaders costs cmake 1.23 times the instructions of as
# many plain add_custom_command rules (Make and Ninja alike), because the loop does the least
# per shader: the macros above written out (called, they cost a tenth more
# in all), no growing list (each append copies the list), and the outputs go
# to a custom target in one list made by list(TRANSFORM) rather than into a
# compiled target's sources (stamps there cost a fifth more).
function(_quorvane_add_rules rules output_dir depends)
  _quorvane_rule_shape("${CMAKE_GENERATOR}" shape)
  _quorvane_rule_tool()
  file(MAKE_DIRECTORY "${output_dir}")
  foreach(shader IN LISTS ARGN)
    # _quorvane_absolute_shader
    if(NOT IS_ABSOLUTE "${shader}")
      get_source_file_property(generated "${CMAKE_CURRENT_BINARY_DIR}/${shader}" GENERATED)
      if(generated)
        get_filename_component(shader "${CMAKE_CURRENT_BINARY_DIR}/${shader}" ABSOLUTE)
      else()
        get_filename_component(shader "${CMAKE_CURRENT_SOURCE_DIR}/${shader}" ABSOLUTE)
      endif()
    endif()
    # Made an identifier, so the array name is one too; the same names are
    # made for the whole list below (_quorvane_default_headers). The header,
    # ${output_dir}/${name}_refl.h, is written out where it is used: one
    # set() fewer per shader.
    get_filename_component(name "${shader}" NAME_WLE)
    string(MAKE_C_IDENTIFIER "${name}" name)
    # _quorvane_claim_header
    string(TOLOWER "${output_dir}/${name}_refl.h" key)
    get_property(taken GLOBAL PROPERTY "_QUORVANE_HEADER ${key}")
    if(taken)
      message(FATAL_ERROR "Quorvane: ${shader} and ${taken} would both write "
        "${output_dir}/${name}_refl.h; give their headers different names or folders")
    endif()
    set_property(GLOBAL PROPERTY "_QUORVANE_HEADER ${key}" "${shader}")
    # _quorvane_add_rule
    if(shape STREQUAL "stamp")
      add_custom_command(
        OUTPUT "${output_dir}/${name}_refl.h.stamp"
        COMMAND "${tool}" "${shader}" "${output_dir}/${name}_refl.h"
                "${output_dir}/${name}_refl.h.stamp"
        DEPENDS "${shader}" ${tool_depends} ${depends}
        COMMENT ""
        VERBATIM)
    else()
      add_custom_command(
        OUTPUT "${output_dir}/${name}_refl.h"
        COMMAND "${tool}" "${shader}" "${output_dir}/${name}_refl.h"
        DEPENDS "${shader}" ${tool_depends} ${depends}
        COMMENT "Writing the uniform table ${output_dir}/${name}_refl.h"
        VERBATIM)
    endif()
  endforeach()
  _quorvane_default_headers(outputs "${output_dir}" ${ARGN})
  # Stamps as the custom target's sources: listed in its DEPENDS, Make reads
  # each twice more at every build (a 10,000-shader no-op took 0.6 s against
  # 0.38 s). Headers in its DEPENDS: as sources, Ninja's configure costs
  # cmake 4% more.
  if(shape STREQUAL "stamp")
    list(TRANSFORM outputs APPEND ".stamp")
    add_custom_target(${rules} SOURCES ${outputs})
  else()
    add_custom_target(${rules} DEPENDS ${outputs})
  endif()
endfunction()

# The default headers of `shaders` in `folder`, as the loop above names them
# one at a time (get_filename_component NAME_WLE, then MAKE_C_IDENTIFIER),
# made here for the whole list at once.
function(_quorvane_default_headers out_var folder)
  set(headers ${ARGN})
  if(CMAKE_HOST_WIN32)
    list(TRANSFORM headers REPLACE "^.*[/\\]" "")
  else()
    list(TRANSFORM headers REPLACE "^.*/" "")
  endif()
  list(TRANSFORM headers REPLACE "[.][^.]*$" "")
  list(TRANSFORM headers REPLACE "[^A-Za-z0-9_]" "_")
  list(TRANSFORM headers REPLACE "^([0-9])" "_\\1")
  list(TRANSFORM headers APPEND "_refl.h")
  list(TRANSFORM headers PREPEND "${folder}/")
  set(${out_var} "${headers}" PARENT_SCOPE)
endfunction()

# A name for the custom target that holds the rules of one call for
# `target`: <target>_uniform_tables, numbered from the second call on.
function(_quorvane_rules_target_name target out_var)
  set(name "${target}_uniform_tables")
  set(number 1)
  while(TARGET "${name}")
    math(EXPR number "${number} + 1")
    set(name "${target}_uniform_tables_${number}")
  endwhile()
  set(${out_var} "${name}" PARENT_SCOPE)
endfunction()

# Under Make, whose rules output stamps, a header deleted by hand would
# never come back: its stamp stays newer than the shader. Before `target`
# builds, a small step removes the stamp of every <name>_refl.h missing from
# `folder`, so its rule runs again: one cmake process, only in a build after
# the folder changed.
# Ninja's rules output the headers themselves and need none; Visual Studio
# and Xcode get none, since a step that runs at every build would keep
# their up-to-date checks from ever passing (there, delete the stamp too).
function(_quorvane_restore_deleted_headers target folder)
  if(NOT CMAKE_GENERATOR MATCHES "Makefiles|WMake")
    return()
  endif()
  string(MD5 key "${folder}")
  string(SUBSTRING "${key}" 0 8 key)
  set(restore "${target}_quorvane_restore_${key}")
  if(TARGET ${restore})
    return()
  endif()
  set(script "${CMAKE_BINARY_DIR}/quorvane_restore_headers.cmake")
  if(NOT EXISTS "${script}")
    file(WRITE "${script}" [=[
# Removes the stamp of each uniform table header missing from FOLDER. The
# common case, every header there, is told by comparing two sorted lists
# (a cmake run of 47 ms for 10,000 headers, 92 ms with a look at each).
file(GLOB stamps "${FOLDER}/*_refl.h.stamp")
file(GLOB headers "${FOLDER}/*_refl.h")
set(named "${stamps}")
list(TRANSFORM named REPLACE "[.]stamp$" "")
if(NOT named STREQUAL headers)
  foreach(stamp IN LISTS stamps)
    string(REGEX REPLACE "[.]stamp$" "" header "${stamp}")
    if(NOT EXISTS "${header}")
      file(REMOVE "${stamp}")
    endif()
  endforeach()
endif()
]=])
  endif()
  # It looks only when the folder changed (a header deleted changes it), so
  # a build with nothing to do starts no process for it.
  set(looked "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${restore}.looked")
  add_custom_command(OUTPUT "${looked}"
    COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${folder}" -P "${script}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${looked}"
    DEPENDS "${folder}"
    VERBATIM)
  add_custom_target(${restore} DEPENDS "${looked}")
  add_dependencies(${target} ${restore})
endfunction()

function(quorvane_uniform_table out_var)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SHADER;OUTPUT" "DEPENDS")
  if(NOT ARG_SHADER)
    message(FATAL_ERROR "quorvane_uniform_table: SHADER <file.cso> is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quorvane_uniform_table: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(output "")
  set(output_dir "${CMAKE_CURRENT_BINARY_DIR}")
  if(ARG_OUTPUT)
    get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    get_filename_component(output_dir "${output}" DIRECTORY)
    _quorvane_check_array_name("${output}")
  endif()
  _quorvane_rule_shape("${CMAKE_GENERATOR}" shape)
  _quorvane_rule_tool()
  file(MAKE_DIRECTORY "${output_dir}")
  set(shader "${ARG_SHADER}")
  _quorvane_absolute_shader()
  if(output STREQUAL "")
    get_filename_component(output "${shader}" NAME_WLE)
    string(MAKE_C_IDENTIFIER "${output}" output)
    set(output "${output_dir}/${output}_refl.h")
  endif()
  set(header "${output}")
  set(depends "${ARG_DEPENDS}")
  _quorvane_claim_header()
  _quorvane_add_rule()
  if(shape STREQUAL "stamp")
    # Listed beside its stamp, the header must be known as made by the build.
    set_source_files_properties("${header}" PROPERTIES GENERATED TRUE)
    set(${out_var} "${header}" "${header}.stamp" PARENT_SCOPE)
  else()
    set(${out_var} "${header}" PARENT_SCOPE)
  endif()
endfunction()

function(quorvane_target_uniform_tables target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT_DIR;SCOPE" "SHADERS;DEPENDS")
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "quorvane_target_uniform_tables: ${target} is not a target")
  endif()
  if(NOT ARG_SHADERS)
    message(FATAL_ERROR "quorvane_target_uniform_tables: SHADERS <file.cso> ... is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
      "quorvane_target_uniform_tables: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(ARG_OUTPUT_DIR)
    get_filename_component(output_dir "${ARG_OUTPUT_DIR}" ABSOLUTE
      BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    set(output_dir "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  get_target_property(type ${target} TYPE)
  set(scope PRIVATE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  if(ARG_SCOPE)
    if(NOT ARG_SCOPE MATCHES "^(PRIVATE|PUBLIC|INTERFACE)$")
      message(FATAL_ERROR "quorvane_target_uniform_tables: SCOPE is PRIVATE, PUBLIC or INTERFACE, "
        "not ${ARG_SCOPE}")
    endif()
    set(scope ${ARG_SCOPE})
  endif()
  # The rules live in a custom target of their own that <target> waits for;
  # what links an INTERFACE library waits for it too.
  _quorvane_rules_target_name(${target} rules)
  _quorvane_add_rules(${rules} "${output_dir}" "${ARG_DEPENDS}" ${ARG_SHADERS})
  _quorvane_restore_deleted_headers(${rules} "${output_dir}")
  add_dependencies(${target} ${rules})
  # A custom target compiles nothing: it needs no include path.
  if(NOT type STREQUAL "UTILITY")
    target_include_directories(${target} ${scope} "${output_dir}")
  endif()
endfunction()

function(quorvane_add_uniform_tables name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT_DIR" "SHADERS;DEPENDS")
  if(TARGET "${name}")
    message(FATAL_ERROR "quorvane_add_uniform_tables: ${name} is a target already")
  endif()
  if(NOT ARG_SHADERS)
    message(FATAL_ERROR "quorvane_add_uniform_tables: SHADERS <file.cso> ... is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quorvane_add_uniform_tables: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(output_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  if(ARG_OUTPUT_DIR)
    get_filename_component(output_dir "${ARG_OUTPUT_DIR}" ABSOLUTE
      BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  add_library(${name} INTERFACE)
  quorvane_target_uniform_tables(${name} SHADERS ${ARG_SHADERS} OUTPUT_DIR "${output_dir}"
    DEPENDS ${ARG_DEPENDS})
endfunction()
