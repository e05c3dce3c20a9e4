# Fails when a file under SOURCE_DIR includes a folder that its own folder may not reach: the
# layers point one way, from the front-ends' host layer down to the machine's services.
#   cmake -DSOURCE_DIR=<src> -P check_layers.cmake
#
# What each folder of src/ may include besides itself (a folder's own files always may). The
# services (platform/) and the buffers' shapes (shapes/) are leaves; the subsystems see only them;
# the frame sees the subsystems; the machine models see only the services; the lettering set from
# text sees only the shapes; the host layer sees everything below the front-ends (its plain files,
# the readers of the arguments and the simulated clock, go to DOS too and include only platform/;
# the DOS build holds them to it). Nothing under src/ includes apps/.
set(allowed_platform "")
set(allowed_shapes "")
set(allowed_relief shapes platform)
set(allowed_lights shapes platform)
set(allowed_display shapes platform)
set(allowed_data shapes)
set(allowed_frame shapes platform relief lights display data)
set(allowed_platform/pc platform)
set(allowed_platform/dos platform)
set(allowed_lettering shapes)
set(allowed_host shapes platform platform/pc relief lights display data frame lettering)

cmake_minimum_required(VERSION 3.25)
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "no source folder ${SOURCE_DIR}")
endif()
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.S")
set(faults "")
set(checked 0)
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  if(NOT DEFINED allowed_${folder})
    string(APPEND faults "\n  ${file}: the folder ${folder} has no place among the layers")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
    get_filename_component(target_folder "${target}" DIRECTORY)
    if(target_folder STREQUAL "" OR target_folder STREQUAL folder)
      continue()  # its own folder
    endif()
    math(EXPR checked "${checked} + 1")
    string(REPLACE ";" ", " allowed "${allowed_${folder}}")
    if(NOT target_folder IN_LIST allowed_${folder})
      string(APPEND faults "\n  ${file} includes ${target}: ${folder} may include only its own folder"
                           " and (${allowed})")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that cross a layer the wrong way:${faults}")
endif()
message(STATUS "${checked} includes across folders, all pointing down")
