# What the web tests need, each missing piece named with how to get it; the sizes of the pages.
#   cmake -DWEB_DIR= -DNODE= -DCHROMIUM= -DTESTS_DIR= -P check_web_build.cmake
foreach(file glasspane.wasm glasspane.js glasspane-test.wasm glasspane-test.js index.html test.html
             glasspane-typesetter.js glasspane-typesetter.wasm glasspane-typesetter.data)
  if(NOT EXISTS ${WEB_DIR}/${file})
    message(FATAL_ERROR "web: ${WEB_DIR}/${file} is missing; build this build first, which makes the pages "
                        "(cmake --build --preset release)")
  endif()
endforeach()
if(NOT NODE)
  message(FATAL_ERROR "web: node is missing (it comes with the machine's Node install)")
endif()
if(NOT CHROMIUM)
  message(FATAL_ERROR "web: chromium is missing (scripts/install-deps scripts/deps/web.txt)")
endif()
if(NOT EXISTS ${TESTS_DIR}/node_modules/playwright-core/package.json)
  message(FATAL_ERROR "web: the tests' npm packages are missing (npm ci in apps/web/tests)")
endif()
foreach(file glasspane.wasm glasspane.js glasspane-test.wasm glasspane-test.js glasspane-typesetter.js
             glasspane-typesetter.wasm glasspane-typesetter.data)
  file(SIZE ${WEB_DIR}/${file} size)
  message(STATUS "web: ${file} ${size} bytes")
endforeach()
