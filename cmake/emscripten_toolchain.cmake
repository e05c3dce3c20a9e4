# The web preset's toolchain: Debian's emscripten, whose JavaScript tools find the node modules
# they load (acorn among them, from Debian's node packages) only through NODE_PATH. Every compile
# and link runs with it, so the browser build works from any shell, a parent build's included.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
