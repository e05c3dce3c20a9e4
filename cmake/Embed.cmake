# glasspane_embed(<output.cpp> INPUT <file> NAME <array> SIZE <bytes>): a rule that turns a binary
# file into a C++ source defining `const std::uint8_t glasspane::<array>[<bytes>]`, remade when the
# file changes; the build fails when the file is not <bytes> long.
set(GLASSPANE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake)

function(glasspane_embed output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INPUT;NAME;SIZE" "")
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${arg_INPUT})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${arg_INPUT} -DOUTPUT=${output} -DNAME=${arg_NAME}
            -DNAME_SOURCE=${shown} -DEXPECTED_SIZE=${arg_SIZE} -P ${GLASSPANE_EMBED_SCRIPT}
    DEPENDS ${arg_INPUT} ${GLASSPANE_EMBED_SCRIPT}
    COMMENT "Embedding ${shown}")
endfunction()
