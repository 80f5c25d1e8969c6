# Build rules that turn compiled shaders into uniform table headers.
#
# quorvane_uniform_table(<out-var> SHADER <file.cso> [OUTPUT <file.h>]
#                        [DEPENDS <file or target> ...])
#
#   Adds a rule that writes one header, rebuilt whenever the shader (or the
#   tool) changes, and sets <out-var> to the header's full path (under Make
#   followed by the rule's stamp file); add "${<out-var>}" to a target's
#   sources so the rule runs before what includes it. OUTPUT
#   defaults to <shader name>_refl.h in the current binary folder; a relative
#   OUTPUT is taken from there too.
#
# quorvane_target_uniform_tables(<target> SHADERS <a.cso> [<b.cso> ...]
#                                [OUTPUT_DIR <dir>] [DEPENDS <file or target> ...])
#
#   One header <shader name>_refl.h per shader in OUTPUT_DIR (default: the
#   current binary folder), each added to <target>'s sources, and the folder
#   added to its include path. Two shaders whose headers would have the same
#   name, in any case, are refused here, at configure time.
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
# re-checks the header after the rule (restat); Make cannot, so under Make
# the rule's output is a stamp file beside the header (<header>.stamp) and
# the header is its by-product. Under Make, a header deleted by hand comes
# back once its stamp is deleted too (or after a clean).

include_guard(GLOBAL)

# Every header has one rule: two would race to write it. Sets
# _quorvane_sources to what a target lists so that the rule runs before
# what includes the header: the header, and under Make its stamp.
function(_quorvane_add_rule shader output depends)
  # Compared without regard to case: on Windows and macOS Sky_refl.h and
  # sky_refl.h are one file.
  string(TOLOWER "${output}" key)
  get_property(taken GLOBAL PROPERTY "_QUORVANE_HEADER ${key}")
  if(taken)
    message(FATAL_ERROR "Quorvane: ${shader} and ${taken} would both write ${output}; give "
      "their headers different names or folders")
  endif()
  set_property(GLOBAL PROPERTY "_QUORVANE_HEADER ${key}" "${shader}")
  get_filename_component(output_dir "${output}" DIRECTORY)
  get_filename_component(output_name "${output}" NAME)
  # The array is named after the file name up to its last dot (all of it
  # when the only dot comes first); the header must compile.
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
  file(MAKE_DIRECTORY "${output_dir}")
  set(step "$<TARGET_FILE:Quorvane::BuildStep>" "${shader}" "${output}")
  if(CMAKE_GENERATOR MATCHES "Make")
    # No COMMENT: under Make it costs a process per rule to echo it.
    if(CMAKE_HOST_WIN32)
      set(touch "${CMAKE_COMMAND}" -E touch)
    else()
      set(touch touch)  # a far cheaper process than cmake -E
    endif()
    add_custom_command(
      OUTPUT "${output}.stamp"
      BYPRODUCTS "${output}"
      COMMAND ${step}
      COMMAND ${touch} "${output}.stamp"
      DEPENDS "${shader}" Quorvane::BuildStep ${depends}
      VERBATIM)
    set(_quorvane_sources "${output}" "${output}.stamp" PARENT_SCOPE)
  else()
    add_custom_command(
      OUTPUT "${output}"
      COMMAND ${step}
      DEPENDS "${shader}" Quorvane::BuildStep ${depends}
      COMMENT "Writing the uniform table ${output_name}"
      VERBATIM)
    set(_quorvane_sources "${output}" PARENT_SCOPE)
  endif()
endfunction()

# A relative shader path is taken as add_custom_command takes a relative
# DEPENDS: from the binary folder when a rule of this folder generates it
# there, otherwise from the source folder.
function(_quorvane_absolute_shader out_var shader)
  if(IS_ABSOLUTE "${shader}")
    set(path "${shader}")
  else()
    set(path "${CMAKE_CURRENT_SOURCE_DIR}/${shader}")
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/${shader}")
    get_source_file_property(is_generated "${generated}" GENERATED)
    if(is_generated)
      set(path "${generated}")
    endif()
  endif()
  get_filename_component(path "${path}" ABSOLUTE)
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

# <dir>/<name>_refl.h, where <name> is the shader's file name without its
# last extension, made an identifier (sky.vs.cso -> sky_vs_refl.h,
# post-fx.cso -> post_fx_refl.h, 2d_blit.cso -> _2d_blit_refl.h).
function(_quorvane_default_header out_var shader dir)
  get_filename_component(name "${shader}" NAME_WLE)
  string(MAKE_C_IDENTIFIER "${name}" name)
  set(${out_var} "${dir}/${name}_refl.h" PARENT_SCOPE)
endfunction()

function(quorvane_uniform_table out_var)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SHADER;OUTPUT" "DEPENDS")
  if(NOT ARG_SHADER)
    message(FATAL_ERROR "quorvane_uniform_table: SHADER <file.cso> is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quorvane_uniform_table: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  _quorvane_absolute_shader(shader "${ARG_SHADER}")
  if(ARG_OUTPUT)
    get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  else()
    _quorvane_default_header(output "${shader}" "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  _quorvane_add_rule("${shader}" "${output}" "${ARG_DEPENDS}")
  set(${out_var} "${_quorvane_sources}" PARENT_SCOPE)
endfunction()

function(quorvane_target_uniform_tables target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT_DIR" "SHADERS;DEPENDS")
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
  set(headers "")
  foreach(shader_arg IN LISTS ARG_SHADERS)
    _quorvane_absolute_shader(shader "${shader_arg}")
    _quorvane_default_header(output "${shader}" "${output_dir}")
    _quorvane_add_rule("${shader}" "${output}" "${ARG_DEPENDS}")
    list(APPEND headers ${_quorvane_sources})
  endforeach()
  target_sources(${target} PRIVATE ${headers})
  target_include_directories(${target} PRIVATE "${output_dir}")
endfunction()
