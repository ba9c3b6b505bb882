# Every test runs without a display or a sound card (tests/test_env.cpp), with a timeout.
set(WALZENRITT_TEST_ENV
  SDL_VIDEODRIVER=dummy
  SDL_RENDER_DRIVER=software
  SDL_AUDIODRIVER=dummy)

function(walzenritt_gtest target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/test_env.cpp)
  target_link_libraries(${target} PRIVATE walzenritt_core GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
endfunction()
