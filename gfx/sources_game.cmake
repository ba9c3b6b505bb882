# gfx: sprite frame sets and single-pixel access (included from gfx/CMakeLists.txt)
target_sources(walzenritt_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/spriteset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel.cpp)

if(WALZENRITT_TESTS)
  add_executable(test_spriteset_pixel ${CMAKE_CURRENT_LIST_DIR}/tests/test_spriteset_pixel.cpp)
  walzenritt_gtest(test_spriteset_pixel)
endif()
