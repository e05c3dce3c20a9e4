# cmake -DGENERATOR= -DFONT= -DOUTPUT= -DEXPECTED= -P regenerate_pages.cmake
# Runs the page generator and fails unless its output equals the committed pictures.
if(NOT FONT OR NOT EXISTS "${FONT}")
  message(FATAL_ERROR "the page font was not found (fonts-dejavu-core): '${FONT}'")
endif()
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" --font "${FONT}" --output "${OUTPUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make-pages failed: ${result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}: run tools/make-pages.sh and commit")
endif()
