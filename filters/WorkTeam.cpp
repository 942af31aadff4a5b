#include "filters/WorkTeam.h"

#include <system_error>

#include "platform/os/Thread.h"

namespace Filters {

WorkTeam::WorkTeam(unsigned members)
{
    for (unsigned m = 1; m < members; ++m) {
        try {
            threads_.emplace_back([this, m] { serve(m); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

WorkTeam::~WorkTeam()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkTeam::run(uint32_t count, Job job, void* context)
{
    if (threads_.empty() || count <= 1) {
        for (uint32_t i = 0; i < count; ++i) job(context, i, 0);
        return;
    }
    start(count, job, context);
    join();
}

void WorkTeam::start(uint32_t count, Job job, void* context)
{
    job_ = job;
    context_ = context;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    started_ = !threads_.empty() && count > 0;
    if (!started_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = static_cast<unsigned>(threads_.size());
        ++generation_;
    }
    start_.notify_all();
}

void WorkTeam::join()
{
    if (count_ == 0) return;
    work(0);
    if (started_) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return busy_ == 0; });
    }
    count_ = 0;
}

void WorkTeam::work(unsigned member)
{
    for (uint32_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) job_(context_, i, member);
}

void WorkTeam::serve(unsigned member)
{
    Platform::Os::setCurrentThreadName("filter team");
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        work(member);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) finished_.notify_one();
    }
}

}  // namespace Filters
