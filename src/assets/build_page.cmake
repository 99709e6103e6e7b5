# Runs the page build when dist/ is missing or older than the page sources,
# and stops the host build with a clear message when there is no page to embed.
#   cmake -DROOT=<repository> -P build_page.cmake

set(web "${ROOT}/web")
set(page "${ROOT}/dist/index.html")

file(GLOB_RECURSE inputs LIST_DIRECTORIES false
  "${web}/src/*" "${web}/public/*")
list(FILTER inputs EXCLUDE REGEX "\\.test\\.tsx?$")
list(APPEND inputs "${web}/index.html" "${web}/vite.config.ts" "${web}/package.json"
  "${ROOT}/src/host/publisher_hosts.json")

set(stale FALSE)
if(NOT EXISTS "${page}")
  set(stale TRUE)
else()
  foreach(input IN LISTS inputs)
    if(EXISTS "${input}" AND "${input}" IS_NEWER_THAN "${page}")
      set(stale TRUE)
      break()
    endif()
  endforeach()
endif()

if(stale)
  find_program(NPM npm)
  if(NOT NPM)
    message(FATAL_ERROR "The page build (dist/) is missing or out of date and npm is not installed: run scripts/setup.")
  endif()
  message(STATUS "Building the page (npm --prefix web run build)")
  execute_process(COMMAND "${NPM}" --prefix "${web}" run --silent build RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The page build failed (npm --prefix web run build): the host cannot embed a page.")
  endif()
endif()

if(NOT EXISTS "${page}")
  message(FATAL_ERROR "dist/index.html is missing after the page build: the host cannot embed a page.")
endif()
