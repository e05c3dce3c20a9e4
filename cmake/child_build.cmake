# glasspane_child_build(<name> PRESET <preset> [TARGET <target>] [ARGS <-Dvar=value>...]): a build
# of this source tree by one of its configure presets, made as a step of this build, in the
# folder <CMAKE_CURRENT_BINARY_DIR>/<name>, which it sets as <name>_DIR. ARGS are given after
# the preset (cache variables that turn off what the child need not make); TARGET builds one
# target rather than all. The child is configured once and built every time this build is, so
# it follows every change to the sources; under make it shares this build's jobs.
include(ExternalProject)

function(glasspane_child_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PRESET;TARGET" "ARGS")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name})
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(build_command "$(MAKE)" ${arg_TARGET})
  else()
    set(build_command ${CMAKE_COMMAND} --build ${folder})
    if(arg_TARGET)
      list(APPEND build_command --target ${arg_TARGET})
    endif()
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${folder}
    PREFIX ${CMAKE_CURRENT_BINARY_DIR}/${name}-steps
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} --preset ${arg_PRESET} -B ${folder} ${arg_ARGS}
    BUILD_COMMAND ${build_command}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
  set(${name}_DIR ${folder} PARENT_SCOPE)
endfunction()
