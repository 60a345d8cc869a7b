// The match's object pool: for each designer-named kind it makes a fixed set of copies
// when the scene starts and hands them out again and again, so the streamed asteroid
// field and the pirates' chase points create no objects during play. Reached through
// the static Instance.
#pragma once
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/template.h"

namespace game {

class ObjectPooler final : public engine::component {
public:
    // One kind of pooled object.
    struct Pool {
        std::string tag;  // the pool's name; not a scene-object tag
        // What each copy is made from ("template" is a keyword, hence the underscore).
        engine::object_template template_;
        int size = 0;
    };

    // The latest created pool; nullptr once that one is gone.
    static ObjectPooler* Instance;

    // Set by the scene.
    std::vector<Pool> pools;

    // Built on start: one first-in-first-out ring per pool tag.
    std::map<std::string, std::deque<engine::object_ref>, std::less<>> poolDictionary;

    // Takes the oldest object of the tag, places it (world space), activates it and puts
    // it back at the end of the ring. An unknown or empty pool logs an error and gives
    // nullptr.
    engine::scene_object* SpawnFromPool(std::string_view tag, const engine::vec3& position,
                                        const engine::quat& rotation);
    // The same, but the object is left inactive.
    engine::scene_object* SpawnFromPoolButDontActivate(std::string_view tag, const engine::vec3& position,
                                                       const engine::quat& rotation);

private:
    void on_create() override;
    void on_start() override;
    void on_destroy() override;

    engine::scene_object* take(std::string_view tag, const engine::vec3& position,
                               const engine::quat& rotation, bool activate);
    void report_once(const std::string& tag, const std::string& message);

    engine::object_ref objectToSpawn;
    std::set<std::string, std::less<>> reported_;
};

}  // namespace game
