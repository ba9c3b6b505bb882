# Every test runs without a display or a sound card (tests/test_env.cpp), with a timeout.
set(WALZENRITT_TEST_ENV
  SDL_VIDEODRIVER=dummy
  SDL_RENDER_DRIVER=software
  SDL_AUDIODRIVER=dummy)

# Under the sanitizers, leaks inside system libraries that we cannot mend (libdbus keeps
# memory SDL's quit does not give back) are suppressed; any other leak fails the test.
set(WALZENRITT_SANITIZER_ENV)
if(WALZENRITT_SANITIZE)
  set(WALZENRITT_SANITIZER_ENV
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  list(APPEND WALZENRITT_TEST_ENV ${WALZENRITT_SANITIZER_ENV})
endif()

function(walzenritt_gtest target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/test_env.cpp)
  target_link_libraries(${target} PRIVATE walzenritt_core GTest::gtest GTest::gtest_main)
  if(WALZENRITT_SANITIZER_ENV)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT 300 ENVIRONMENT "${WALZENRITT_SANITIZER_ENV}")
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
  endif()
endfunction()
