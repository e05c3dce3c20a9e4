# Fails when the core library calls into the heap, exceptions or RTTI: the same files must build
# for DOS, where none of them exist. cmake -DNM= -DLIBRARY= -P check_core_symbols.cmake
execute_process(COMMAND ${NM} -u -C ${LIBRARY} OUTPUT_VARIABLE undefined RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
# Whole symbol names (a sanitizer's own runtime symbols, such as __asan_stack_malloc_1, pass).
set(forbidden "operator new[^\n]*" "operator delete[^\n]*" "malloc" "calloc" "realloc" "free"
              "__cxa_throw" "__cxa_allocate_exception" "__gxx_personality_v0" "typeinfo[^\n]*"
              "__dynamic_cast" "printf" "puts" "std::__throw[^\n]*" "__cxa_guard_acquire"
              "_Unwind_Resume")
foreach(name IN LISTS forbidden)
  string(REGEX MATCHALL "(^|\n) *U ${name}(\n|$)" hits "${undefined}")
  if(hits)
    message(FATAL_ERROR "the core refers to ${name}: ${hits}")
  endif()
endforeach()
message(STATUS "the core needs no heap, exceptions or RTTI")
