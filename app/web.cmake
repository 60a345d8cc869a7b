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
