# Fails when the core library calls into the heap, exceptions or RTTI: the same files must build
# for DOS, where none of them exist. cmake -DNM= -DLIBRARY= -P check_core_symbols.cmake
execute_process(COMMAND ${NM} -u -C ${LIBRARY} OUTPUT_VARIABLE undefined RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
set(forbidden "operator new" "operator delete" "malloc" "calloc" "realloc" "free$" "__cxa_throw"
              "__cxa_allocate_exception" "__gxx_personality" "typeinfo" "__dynamic_cast" "printf"
              "std::__throw" "__cxa_guard_acquire" "_Unwind")
foreach(name IN LISTS forbidden)
  string(REGEX MATCHALL "[^\n]*${name}[^\n]*" hits "${undefined}")
  if(hits)
    message(FATAL_ERROR "the core refers to ${name}: ${hits}")
  endif()
endforeach()
message(STATUS "the core needs no heap, exceptions or RTTI")
