# The browser build (emscripten): the game as walzenritt.js and walzenritt.wasm, which
# tools/web.sh puts beside the page of our own (platform/web/index.html).
set(_web_dir ${CMAKE_SOURCE_DIR}/platform/web)

# SDL 2.26.5 calls these runtime helpers from its JavaScript without asking for them; a
# file keeps their "$" names away from the shell.
file(WRITE ${CMAKE_BINARY_DIR}/sdl_library_funcs.json "[\"$autoResumeAudioContext\",\"$dynCall\"]\n")

set_target_properties(walzenritt PROPERTIES SUFFIX .js)
target_link_options(walzenritt PRIVATE
  # The game's own loop runs as it does on the desktop: its waits give the page its turn.
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl_library_funcs.json
  -sEXPORTED_RUNTIME_METHODS=FS
  -lidbfs.js
  --pre-js ${_web_dir}/pre.js)
set_property(TARGET walzenritt APPEND PROPERTY LINK_DEPENDS ${_web_dir}/pre.js)

# The embedded pictures and sounds in WebAssembly's assembler syntax: every data symbol
# needs its own section and a size. Replaces the ELF file of cmake/embed.cmake.
set(_wasm_asm "")
foreach(_name IN LISTS WALZENRITT_ASSET_NAMES)
  list(FIND WALZENRITT_ASSET_NAMES ${_name} _i)
  list(GET WALZENRITT_ASSET_FILES ${_i} _file)
  set(_s wz_res_${_name})
  string(APPEND _wasm_asm
    "\t.section .rodata.${_s},\"\",@\n\t.globl ${_s}\n\t.p2align 4\n${_s}:\n"
    "\t.incbin \"${_file}\"\n.L${_s}_end:\n\t.size ${_s}, .L${_s}_end - ${_s}\n"
    "\t.section .rodata.${_s}_size,\"\",@\n\t.globl ${_s}_size\n\t.p2align 3\n${_s}_size:\n"
    "\t.int64 .L${_s}_end - ${_s}\n\t.size ${_s}_size, 8\n")
endforeach()
set(_embed_dir ${CMAKE_BINARY_DIR}/generated/embed)
file(CONFIGURE OUTPUT ${_embed_dir}/resources_wasm.S CONTENT "${_wasm_asm}" @ONLY)
set_source_files_properties(${_embed_dir}/resources.S TARGET_DIRECTORY walzenritt_resources
  PROPERTIES HEADER_FILE_ONLY ON)
set_source_files_properties(${_embed_dir}/resources_wasm.S TARGET_DIRECTORY walzenritt_resources
  PROPERTIES OBJECT_DEPENDS "${WALZENRITT_ASSET_FILES}" LANGUAGE ASM)
target_sources(walzenritt_resources PRIVATE ${_embed_dir}/resources_wasm.S)

# The best-times file's rename that keeps a file that is there (see the header).
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/file_posix.cpp
  TARGET_DIRECTORY walzenritt_platform PROPERTIES COMPILE_OPTIONS "-include;${_web_dir}/renameat2.h")
