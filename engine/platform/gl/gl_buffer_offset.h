// Where a GL call takes a place in the bound buffer (glVertexAttribPointer,
// glDrawElements): a byte offset carried in a pointer argument, as GL has always done.
// The renderer turns its offsets into that pointer here and nowhere else.
#pragma once
#include <cstddef>

namespace engine::platform {

inline const void* gl_buffer_offset(std::size_t bytes) {
    // No clean form exists: nullptr + bytes would be undefined, and GL never dereferences
    // the pointer on our side, only reads the number back out of it.
    return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace engine::platform
