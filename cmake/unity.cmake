# CI compiles each target's sources in batches (CMAKE_UNITY_BUILD=ON, set by test.sh): every
# header a batch includes is read once for the batch, not once per source. A developer's build
# keeps one object per source (a changed file recompiles alone). The sources below are compiled
# on their own even so: each defines a library's implementation (stb), or has a helper of
# file scope whose name another source of its target also gives to one of its own.
set(STARWARD_UNITY_ALONE
    engine/platform/gl/stb_impl.cpp
    tests/game/scenes/menu_scenes_test.cpp
    tests/game/scenes/menu_keys_test.cpp
    tests/game/scenes/match_scene_test.cpp
    tests/game/scenes/match_panel_keys_test.cpp
    tests/app/focus_recording_test.cpp
    tests/game/environment/scenery_test.cpp
    tests/game/enemies/enemy_ship_paths_test.cpp
    tests/game/enemies/enemy_one_test.cpp
    tests/engine/store/power_vfs.cpp
    game/menus/walk_through_levels.cpp
    game/scenes/match_scene_rig.cpp
    game/scenes/art/player_ships.cpp
    game/scenes/art/environment.cpp
    game/scenes/art/enemies.cpp
    game/menus/slerp_camera_level_select.cpp
    game/menus/settings_script.cpp
    engine/render/texture.cpp
    game/core/static_astroid_name.cpp
    game/match/waypoint_navigator.cpp
    tests/app_gl/combat_readability_test.cpp
    tests/engine/platform/render_test.cpp)

# Source properties belong to the folder whose CMakeLists.txt made the target: each folder of
# the build gets the list.
function(starward_unity_folders dir out)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    set(all ${dir})
    foreach(sub IN LISTS subs)
        starward_unity_folders(${sub} found)
        list(APPEND all ${found})
    endforeach()
    set(${out} ${all} PARENT_SCOPE)
endfunction()

list(TRANSFORM STARWARD_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/)
starward_unity_folders(${PROJECT_SOURCE_DIR} starward_folders)
set_source_files_properties(${STARWARD_UNITY_ALONE} DIRECTORY ${starward_folders}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
