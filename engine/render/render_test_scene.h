// A scene that shows what the renderer does: lit and metallic meshes, an instanced
// asteroid belt, a planet, the starfield and nebula, glowing particles with bloom, and
// widget text over it all. Registered as "render_test" by register_render_test_scene().
#pragma once

namespace engine {

void register_render_test_scene();

}  // namespace engine
