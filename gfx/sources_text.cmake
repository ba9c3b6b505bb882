# The pixel font, the bitmap font and the meadow tiles.
target_sources(walzenritt_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pixelfont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp)

if(WALZENRITT_TESTS)
  add_executable(text_test ${CMAKE_CURRENT_LIST_DIR}/tests/text_test.cpp)
  walzenritt_gtest(text_test)
endif()
