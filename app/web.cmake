# The browser build of the game (./web.sh): starward.js + starward.wasm + starward.data,
# loaded by the page in web/. The session (set-up and the per-frame step) is the desktop's;
# the frontend and the save are the browser's. The data package holds the designer data and
# the subset widget font under /data.
set(STARWARD_WEB_FONT "${PROJECT_BINARY_DIR}/font/font.ttf" CACHE FILEPATH "Widget font packed into the page's data")
add_library(starward_app STATIC session.cpp script_driver.cpp recording.cpp state_dump.cpp frontend_input.cpp
    web_frontend.cpp)
target_link_libraries(starward_app PUBLIC starward_game starward_platform_web)
target_include_directories(starward_app PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(starward web_main.cpp)
target_link_libraries(starward PRIVATE starward_app)
file(GLOB web_data CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.json)
target_link_options(starward PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web -sFILESYSTEM=1 -sEXIT_RUNTIME=0
    "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','stringToNewUTF8','ccall']"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data"
    "SHELL:--preload-file ${STARWARD_WEB_FONT}@/data/font.ttf"
    "SHELL:--exclude-file *.md")
set_target_properties(starward PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    LINK_DEPENDS "${web_data};${STARWARD_WEB_FONT}")

# The desktop's command line (app/main.cpp) built for node with the headless frontend and the
# real file system: it replays desktop recordings under node to check that the browser build
# computes the same game (tools/web/replay_check.js).
add_executable(starward_node main.cpp options_check.cpp runner.cpp)
target_link_libraries(starward_node PRIVATE starward_app CLI11::CLI11)
target_compile_definitions(starward_node PRIVATE STARWARD_VERSION="${PROJECT_VERSION}")
# Linked at -O1 (objects at -O3 as the page's): the command line runs tests and replays under
# node, where binaryen's whole-program pass costs a minute of link time and saves little.
target_link_options(starward_node PRIVATE -O1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=1)
set_target_properties(starward_node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
