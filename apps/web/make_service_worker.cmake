# Writes the service worker with the name of this build: a digest of every file the folder
# serves (the worker itself left out), so any change to what the page loads makes a new worker;
# and page_files.txt, those files and the worker one a line, the only ones the dev server
# (tests/server.mjs) serves: never the build's own files beside them.
#   cmake -DIN=service_worker.js.in -DDIR=<the built folder> -P make_service_worker.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*.html ${DIR}/*.css ${DIR}/*.js ${DIR}/*.wasm
     ${DIR}/*.webmanifest ${DIR}/*.png ${DIR}/*.data ${DIR}/*.ttf ${DIR}/*.otf ${DIR}/*.woff2)
list(FILTER files EXCLUDE REGEX "^service_worker\\.js$")
list(FILTER files EXCLUDE REGEX "(^|/)CMakeFiles/")
list(SORT files)
file(SHA256 ${IN} digests)  # the worker's own text is part of the build too
string(APPEND digests "\n")
foreach(file IN LISTS files)
  file(SHA256 ${DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 BUILD)
configure_file(${IN} ${DIR}/service_worker.js.new @ONLY)
# Rewritten only when it changes, so that an unchanged build keeps its worker.
file(COPY_FILE ${DIR}/service_worker.js.new ${DIR}/service_worker.js ONLY_IF_DIFFERENT)
file(REMOVE ${DIR}/service_worker.js.new)
set(page ${files} service_worker.js)
list(SORT page)
list(JOIN page "\n" page)
file(WRITE ${DIR}/page_files.txt.new "${page}\n")
file(COPY_FILE ${DIR}/page_files.txt.new ${DIR}/page_files.txt ONLY_IF_DIFFERENT)
file(REMOVE ${DIR}/page_files.txt.new)
