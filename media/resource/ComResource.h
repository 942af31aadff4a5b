#pragma once
// Holder of one device object that is made on first use by the generator
// installed when its owner was built. No lock: the generators always produce
// an equal object, so a second thread racing the first only wastes a creation.
#include <functional>
#include <memory>

#include "core/Failure.h"

namespace Media {

template <class T>
class ComResource {
public:
    using Generator = std::function<void(std::shared_ptr<T>* slot)>;

    // place: the qualified name of createResource for this instance, used in
    // the failure text.
    explicit ComResource(const char* place = "Media::ComResource::createResource") : place_(place) {}
    // Holding an object made elsewhere, with no generator.
    ComResource(std::shared_ptr<T> resource, const char* place) : resource_(std::move(resource)), place_(place) {}
    ComResource(const ComResource&) = delete;
    ComResource& operator=(const ComResource&) = delete;
    ~ComResource()
    {
        resource_.reset();
        generator_ = nullptr;
    }

    void setGenerator(Generator generator, const char* place = nullptr)
    {
        generator_ = std::move(generator);
        if (place) place_ = place;
    }

    const std::shared_ptr<T>& createResource()
    {
        if (!resource_) {
            const Generator generator = generator_;
            if (!generator) throw System::makeMessageException(place_, "resource generator not set.");
            generator(&resource_);
        }
        return resource_;
    }

    // Replaces the object held (null releases it).
    void reset(std::shared_ptr<T> resource = nullptr) { resource_ = std::move(resource); }

    // The object when it exists, without creating it.
    const std::shared_ptr<T>& get() const { return resource_; }

private:
    std::shared_ptr<T> resource_;
    Generator generator_;
    const char* place_;
};

}  // namespace Media
