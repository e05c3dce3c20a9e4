# The browser page's icons are the desktop's: each committed one equals the one this build makes.
#   cmake -DMADE=<the build's icon folder> -DCOMMITTED=apps/web/icons -P check_web_icons.cmake
cmake_minimum_required(VERSION 3.25)
set(stale "")
foreach(size 48 128 256)
  set(name glasspane-${size}.png)
  if(NOT EXISTS ${MADE}/${name})
    message(FATAL_ERROR "web icons: ${MADE}/${name} is missing; build the release preset first")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MADE}/${name} ${COMMITTED}/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    list(APPEND stale ${name})
  endif()
endforeach()
if(stale)
  list(JOIN stale ", " stale)
  message(FATAL_ERROR "apps/web/icons is out of date (${stale}); copy the desktop's icons with: "
                      "cmake --build --preset release --target web-icons")
endif()
message(STATUS "apps/web/icons: the desktop's icons, current")
