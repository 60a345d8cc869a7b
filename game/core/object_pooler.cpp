/*
 * Hands out ready-made copies of templates by tag, reusing them in a ring instead of creating
 * objects on request. on_start fills the pools with inactive copies, so requests before it find no
 * pool. Both spawn calls go through take, and Instance points to the pooler created last.
 */
#include "game/core/object_pooler.h"

#include "engine/core/world.h"

namespace game {

ObjectPooler* ObjectPooler::Instance = nullptr;

void ObjectPooler::on_create() {
    Instance = this;
}

void ObjectPooler::on_destroy() {
    // A newer pooler may already have taken Instance; the check keeps this one's end from clearing
    // it.
    if (Instance == this) Instance = nullptr;
}

void ObjectPooler::on_start() {
    poolDictionary.clear();
    for (const Pool& pool : pools) {
        if (poolDictionary.contains(pool.tag)) {
            world().log().write("error: ObjectPooler: duplicate pool tag \"" + pool.tag +
                                "\"; the later pool is ignored and no copies are made for it");
            continue;
        }
        std::deque<engine::object_ref> queue;
        if (pool.size < 1) {
            world().log().write("error: ObjectPooler: pool \"" + pool.tag + "\" has size " +
                                std::to_string(pool.size) + "; requests for it hand out nothing");
        }
        // A size below 1 makes no copies, but the empty queue is still stored, so take reports an
        // empty pool rather than an unknown tag.
        for (int i = 0; i < pool.size; ++i) {
            engine::scene_object& copy = world().instantiate(pool.template_);
            copy.set_active(false);
            queue.emplace_back(copy);
        }
        poolDictionary.emplace(pool.tag, std::move(queue));
    }
}

engine::scene_object* ObjectPooler::SpawnFromPool(std::string_view tag, const engine::vec3& position,
                                                  const engine::quat& rotation) {
    return take(tag, position, rotation, true);
}

engine::scene_object* ObjectPooler::SpawnFromPoolButDontActivate(std::string_view tag,
                                                                 const engine::vec3& position,
                                                                 const engine::quat& rotation) {
    return take(tag, position, rotation, false);
}

engine::scene_object* ObjectPooler::take(std::string_view tag, const engine::vec3& position,
                                         const engine::quat& rotation, bool activate) {
    const auto it = poolDictionary.find(tag);
    if (it == poolDictionary.end()) {
        report_once(std::string(tag), "ObjectPooler: no pool has the tag \"" + std::string(tag) + "\"");
        return nullptr;
    }
    // Only the front is checked, so a destroyed copy further back stays queued until it gets
    // there.
    auto& queue = it->second;
    // A copy that someone destroyed leaves the ring for good; the pool never re-makes it.
    while (!queue.empty() && !queue.front()) queue.pop_front();
    if (queue.empty()) {
        report_once(std::string(tag),
                    "ObjectPooler: pool \"" + std::string(tag) + "\" has no objects to hand out");
        return nullptr;
    }
    engine::scene_object* object = queue.front().get();
    queue.pop_front();
    // Placed before activation, so whatever runs on activation sees the new position and rotation.
    object->transform().set_position(position);
    object->transform().set_rotation(rotation);
    object->set_active(activate);
    // Back in the queue at once, even while in use: with copies A, B and C, the fourth request
    // gets A again, moved from wherever it was. The pool size therefore limits how many can be out
    // together.
    queue.emplace_back(object);
    objectToSpawn = object;
    return object;
}

// Both messages of take share the tag as key, so whichever comes first silences the other.
void ObjectPooler::report_once(const std::string& tag, const std::string& message) {
    // Streamed users ask many times a second; one line per bad tag is enough.
    if (reported_.insert(tag).second) world().log().write("error: " + message);
}

}  // namespace game
