// Weak references to scene objects and components. A reference that outlives its
// target reads as absent (nullptr) for every holder, instead of dangling.
#pragma once
#include <memory>

namespace engine {

// The shared liveness cell of one object or component; cleared when it is destroyed.
struct life_token {
    void* target = nullptr;
};

// Base of everything that can be referred to weakly.
class trackable {
public:
    trackable() : token_(std::make_shared<life_token>(life_token{this})) {}
    trackable(const trackable&) = delete;
    trackable& operator=(const trackable&) = delete;
    virtual ~trackable() { token_->target = nullptr; }

    const std::shared_ptr<life_token>& token() const { return token_; }
    // Makes every reference to this read as absent, ahead of the actual deletion.
    void invalidate_references() { token_->target = nullptr; }
    bool alive() const { return token_->target != nullptr; }

private:
    std::shared_ptr<life_token> token_;
};

template <class T>
class ref {
public:
    ref() = default;
    ref(std::nullptr_t) {}
    ref(T* target) {
        if (target) {
            token_ = target->token();
            ptr_ = target;
        }
    }
    ref(T& target) : ref(&target) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ref(const ref<U>& other) : token_(other.token_), ptr_(other.ptr_) {}

    T* get() const { return token_ && token_->target ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { *this = ref(); }

private:
    template <class U>
    friend class ref;
    std::shared_ptr<life_token> token_;
    T* ptr_ = nullptr;
};

}  // namespace engine
