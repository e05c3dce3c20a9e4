# The browser's FreeType, HarfBuzz and FriBiDi, built from Debian's source packages by
# scripts/web-libs into a cache outside the build folder (quick once built): imported targets
# under the names the lettering library links (those of find_package and pkg-config on the
# desktop), and the versions beside the built pages.
set(GLASSPANE_WEB_LIBS "" CACHE PATH
    "A folder of the web libraries as scripts/web-libs makes it; empty: the script builds them")

if(GLASSPANE_WEB_LIBS)
  set(web_libs ${GLASSPANE_WEB_LIBS})
else()
  message(STATUS "web libraries: scripts/web-libs")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/web-libs ${CMAKE_BINARY_DIR}/web-libs
                  OUTPUT_VARIABLE web_libs_out RESULT_VARIABLE web_libs_status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT web_libs_status EQUAL 0)
    message(FATAL_ERROR "the web libraries could not be built: scripts/web-libs failed (above)")
  endif()
  string(REGEX REPLACE ".*\n" "" web_libs "${web_libs_out}")
endif()
if(NOT EXISTS ${web_libs}/versions.txt)
  message(FATAL_ERROR "${web_libs} holds no web libraries (no versions.txt)")
endif()
file(STRINGS ${web_libs}/versions.txt web_libs_versions)
string(REPLACE ";" ", " shown "${web_libs_versions}")
message(STATUS "web libraries: ${shown}")
set(GLASSPANE_WEB_LIBS_VERSIONS ${web_libs}/versions.txt)

function(glasspane_web_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${web_libs}/lib/${file}
                        INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()
glasspane_web_library(Freetype::Freetype libfreetype.a ${web_libs}/include/freetype2)
glasspane_web_library(PkgConfig::harfbuzz libharfbuzz.a ${web_libs}/include/harfbuzz)
glasspane_web_library(PkgConfig::fribidi libfribidi.a ${web_libs}/include/fribidi)
target_link_libraries(PkgConfig::harfbuzz INTERFACE Freetype::Freetype)
# find_package(Freetype) finds these and keeps the target above.
set(FREETYPE_INCLUDE_DIR_ft2build ${web_libs}/include/freetype2 CACHE PATH "" FORCE)
set(FREETYPE_INCLUDE_DIR_freetype2 ${web_libs}/include/freetype2 CACHE PATH "" FORCE)
set(FREETYPE_LIBRARY ${web_libs}/lib/libfreetype.a CACHE FILEPATH "" FORCE)
