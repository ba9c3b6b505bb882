# Every test runs without a display or a sound card, with a timeout of its own.
set(WALZENRITT_TEST_ENV
  SDL_VIDEODRIVER=dummy
  SDL_RENDER_DRIVER=software
  SDL_AUDIODRIVER=dummy)

function(walzenritt_gtest target)
  target_link_libraries(${target} PRIVATE walzenritt_core GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${WALZENRITT_TEST_ENV}" TIMEOUT 300)
endfunction()
