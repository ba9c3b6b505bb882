# A folder's library: its sources, the include root, and the libraries of the layers
# below it.
function(walzenritt_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(walzenritt_${name} STATIC ${M_SOURCES})
  target_include_directories(walzenritt_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(dep IN LISTS M_DEPENDS)
    target_link_libraries(walzenritt_${name} PUBLIC walzenritt_${dep})
  endforeach()
endfunction()

# Every test runs without a display or a sound card (tests/test_env.cpp), with a timeout.
set(WALZENRITT_TEST_ENV
  SDL_VIDEODRIVER=dummy
  SDL_RENDER_DRIVER=software
  SDL_AUDIODRIVER=dummy)

# Under the sanitizers, leaks inside system libraries that we cannot mend (libdbus keeps
# memory SDL's quit does not give back) are suppressed; any other leak fails the test.
# The game under the end-to-end tests draws without OpenGL there: Mesa's software GL driver
# leaks a little at quit too, and is unloaded before LeakSanitizer reports, so that no
# suppression can name it.
set(WALZENRITT_SANITIZER_ENV)
set(WALZENRITT_SANITIZER_E2E_ENV)
if(WALZENRITT_SANITIZE)
  set(WALZENRITT_SANITIZER_ENV
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  list(APPEND WALZENRITT_TEST_ENV ${WALZENRITT_SANITIZER_ENV})
  set(WALZENRITT_SANITIZER_E2E_ENV ${WALZENRITT_SANITIZER_ENV}
    SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
endif()

function(walzenritt_gtest target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/test_env.cpp)
  # Tests may drive SDL themselves (events, drivers), below the game's own layers.
  target_link_libraries(${target} PRIVATE walzenritt_core SDL2::SDL2 GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (wine) each start costs seconds: one test runs the whole program.
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 900 ENVIRONMENT "${WALZENRITT_TEST_ENV}")
    return()
  endif()
  if(WALZENRITT_SANITIZER_ENV)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT 300 ENVIRONMENT "${WALZENRITT_SANITIZER_ENV}")
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
  endif()
endfunction()
