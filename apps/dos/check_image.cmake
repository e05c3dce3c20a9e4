# Guards a linked DOS program: the size limits are asserted by the linker script; here no string
# instruction may use 16-bit addressing (SI, DI), which wraps inside the 64 KiB segment and cannot
# reach WorkingMemory. cmake -DELF= -DCOM= -DOBJDUMP= -P check_image.cmake
execute_process(COMMAND ${OBJDUMP} -d -M i8086 --no-show-raw-insn ${ELF}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${ELF}")
endif()
string(REGEX MATCHALL "[^\n]*(movs|stos|lods|cmps|scas|ins|outs)[bwl]?[ \t][^\n]*\\(%[sd]i\\)[^\n]*"
       wrapping "${listing}")
if(wrapping)
  list(JOIN wrapping "\n" lines)
  message(FATAL_ERROR "${ELF}: string instructions with 16-bit addressing:\n${lines}")
endif()
file(SIZE ${COM} size)
message(STATUS "${COM}: ${size} bytes")
