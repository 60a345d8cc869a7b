# The browser build's set-up, included by the top CMakeLists.txt under emscripten's
# toolchain (the "web" preset; ./web.sh). glm, nlohmann/json and stb are header-only
# Debian packages (CLI11 too, for the node build of the command line): their folders are linked into one include directory of the build, so
# that none of the host's C library headers get in the way of emscripten's.
set(STARWARD_WEB_INCLUDE ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${STARWARD_WEB_INCLUDE})
foreach(dir glm nlohmann stb CLI)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: run tools/deps.sh (Debian's headers are used in the browser build too)")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${STARWARD_WEB_INCLUDE}/${dir} SYMBOLIC)
endforeach()
set(STARWARD_STB_DIR ${STARWARD_WEB_INCLUDE}/stb)

add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${STARWARD_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${STARWARD_WEB_INCLUDE})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${STARWARD_WEB_INCLUDE})

# The first throw would abort without exceptions; every file is compiled and linked with
# them. They are WebAssembly's own: emscripten's JavaScript exceptions (-fexceptions) send
# every call that may throw past a destructor through a JavaScript trampoline (invoke_*),
# which cost a large share of each frame's work.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# emscripten 3.1.6 comes with libc++ 14: the few C++20 pieces it lacks are bridged by
# cmake/libcxx14/ (a <coroutine> and a header every file sees first).
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/cmake/libcxx14)
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/libcxx14/compat.h")
