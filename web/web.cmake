# The browser build's libraries: SDL2, Bullet and SQLite built by scripts/web from Debian's
# source packages into HV_WEB_DEPS, and the header libraries copied beside them. The targets
# carry the names the desktop build finds, so every module links as it does there.
set(HV_WEB_DEPS "" CACHE PATH "Libraries built for the browser (scripts/web makes them)")
if(NOT EXISTS "${HV_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "HV_WEB_DEPS (${HV_WEB_DEPS}) holds no browser libraries: run scripts/web")
endif()
set(_inc "${HV_WEB_DEPS}/include")
set(_lib "${HV_WEB_DEPS}/lib")

add_library(SDL2::SDL2 INTERFACE IMPORTED)
target_include_directories(SDL2::SDL2 INTERFACE "${_inc}" "${_inc}/SDL2")
target_link_libraries(SDL2::SDL2 INTERFACE "${_lib}/libSDL2.a")

set(BULLET_INCLUDE_DIRS "${_inc}/bullet")
set(BULLET_LIBRARIES "${_lib}/libBulletDynamics.a" "${_lib}/libBulletCollision.a" "${_lib}/libLinearMath.a")

add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE "${_inc}")
target_link_libraries(SQLite::SQLite3 INTERFACE "${_lib}/libsqlite3.a")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${_inc}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE "${_inc}")
set(TWEENY_INCLUDE_DIR "${_inc}/tweeny")

# Debian's libstb is a prebuilt native library: the browser compiles the parts it uses.
add_library(hv_web_stb STATIC "${CMAKE_SOURCE_DIR}/web/stb_impl.c")
target_include_directories(hv_web_stb PUBLIC "${_inc}/stb")
add_library(PkgConfig::STB ALIAS hv_web_stb)

# libc++ of this emscripten has only <experimental/coroutine>: a small <coroutine> of ours.
add_library(hv_web_compat INTERFACE)
target_include_directories(hv_web_compat BEFORE INTERFACE "${CMAKE_SOURCE_DIR}/web/compat")
target_compile_options(hv_web_compat INTERFACE -Wno-deprecated-experimental-coroutine)

# The game for the page: haulville.js, .wasm and .data (the data folder and the font) beside the
# page's own files. Called from the top CMakeLists in place of the desktop executable.
function(hv_web_page)
  add_executable(haulville ${CMAKE_SOURCE_DIR}/app/web_main.cpp)
  target_link_libraries(haulville PRIVATE hv_app hv_game)
  set_target_properties(haulville PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX ".js")
  set(font_dir /usr/share/fonts/truetype/dejavu)
  set(exported _main _hv_drive _hv_queued_frames _hv_frames _hv_frame_ms _hv_set_realtime _hv_set_hidden
      _hv_page_hide _hv_first_gesture _hv_set_safe_area _hv_save_writes _hv_save_pending
      _hv_browser_save_mounted _hv_browser_save_written)
  string(REPLACE ";" "," exported "${exported}")
  target_link_options(haulville PRIVATE
    -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -sEXIT_RUNTIME=0 -lidbfs.js
    "-sEXPORTED_FUNCTIONS=${exported}"
    "-sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,UTF8ToString"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_save.js"
    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_audio.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
    "SHELL:--preload-file ${font_dir}/DejaVuSans.ttf@${font_dir}/DejaVuSans.ttf"
    "SHELL:--preload-file ${font_dir}/DejaVuSans-Bold.ttf@${font_dir}/DejaVuSans-Bold.ttf")
  # The preloaded data is packed at link time: a changed data file links again.
  file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
  set_property(TARGET haulville APPEND PROPERTY LINK_DEPENDS ${data_files} ${CMAKE_SOURCE_DIR}/web/pre.js
    ${CMAKE_SOURCE_DIR}/web/library_save.js ${CMAKE_SOURCE_DIR}/web/library_audio.js)
  foreach(f index.html page.js page.css)
    add_custom_command(TARGET haulville POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f})
  endforeach()
endfunction()
