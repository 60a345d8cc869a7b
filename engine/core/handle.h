// Weak references to scene objects and components. A reference that outlives its
// target reads as absent (nullptr) for every holder, instead of dangling.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace engine {

// Blocks of one size, recycled: freed blocks wait in a list for the next request, so a
// steady scene that copies and destroys the same things asks the heap for nothing. Main
// thread only, like everything that creates or destroys scene content.
class block_recycler {
public:
    explicit block_recycler(std::size_t size) : size_(size) {}
    block_recycler(const block_recycler&) = delete;
    block_recycler& operator=(const block_recycler&) = delete;
    ~block_recycler() {
        for (void* p : free_) ::operator delete(p);
    }
    void* take() {
        ++live_;
        if (free_.empty()) return ::operator new(size_);
        void* p = free_.back();
        free_.pop_back();
        return p;
    }
    void give_back(void* p) {
        --live_;
        if (free_.size() >= max_kept) {
            ::operator delete(p);
            return;
        }
        free_.push_back(p);
    }
    std::size_t size() const { return size_; }
    // Keeps an eighth of the blocks in use spare (made now if missing), so that a burst of
    // new ones (a volley of shots) is served without allocating; nothing for a size not in use.
    void keep_spare() {
        const std::size_t want = std::min((live_ + 7) / 8, max_kept);
        if (free_.size() >= want) return;
        free_.reserve(want);
        while (free_.size() < want) free_.push_back(::operator new(size_));
    }

private:
    static constexpr std::size_t max_kept = 1 << 16;
    std::size_t size_;
    std::size_t live_ = 0;
    std::vector<void*> free_;
};

// An allocator for std::allocate_shared whose blocks come from a recycler of their size.
template <class T>
struct recycling_allocator {
    using value_type = T;
    recycling_allocator() = default;
    template <class U>
    recycling_allocator(const recycling_allocator<U>&) {}
    static block_recycler& blocks() {
        static block_recycler* r = new block_recycler(sizeof(T));  // lives to the very end
        return *r;
    }
    T* allocate(std::size_t n) {
        if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(blocks().take());
    }
    void deallocate(T* p, std::size_t n) {
        if (n != 1) return ::operator delete(p);
        blocks().give_back(p);
    }
    template <class U>
    bool operator==(const recycling_allocator<U>&) const {
        return true;
    }
};

// The shared liveness cell of one object or component; cleared when it is destroyed.
struct life_token {
    void* target = nullptr;
};

// Base of everything that can be referred to weakly.
class trackable {
public:
    trackable() : token_(new_token(this)) {}
    trackable(const trackable&) = delete;
    trackable& operator=(const trackable&) = delete;
    virtual ~trackable() { token_->target = nullptr; }

    const std::shared_ptr<life_token>& token() const { return token_; }
    // Makes every reference to this read as absent, ahead of the actual deletion.
    void invalidate_references() { token_->target = nullptr; }
    bool alive() const { return token_->target != nullptr; }

protected:
    // A fresh token for a recycled target: references to its former life stay absent.
    void renew_token() {
        token_->target = nullptr;
        token_ = new_token(this);
    }

private:
    static std::shared_ptr<life_token> new_token(void* target) {
        return std::allocate_shared<life_token>(recycling_allocator<life_token>(), life_token{target});
    }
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
    requires std::is_convertible_v<U*, T*> ref(const ref<U>& other)
        : token_(other.token_), ptr_(other.ptr_) {}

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
