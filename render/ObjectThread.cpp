#include "render/ObjectThread.h"

namespace Render {

ObjectThread::ObjectThread(const char* name, int32_t queueBound) : thread_(name)
{
    thread_.semaphore().setMax(queueBound);
    thread_.setIdleHandler([this] { held_.reset(); });
}

ObjectThread::~ObjectThread()
{
    // The thread lets go of the lock as it ends.
    thread_.stop();
}

void ObjectThread::post(std::function<void()> task)
{
    thread_.post(0, [this, task = std::move(task)] {
        if (!held_) held_.emplace();
        task();
    });
}

}  // namespace Render
