/*
 * Owns an FFTW plan and the fftwf_malloc buffers it was made on; creation and release take the
 * shared planner lock, execute() does not. A move hands all three pointers over and leaves the
 * source empty, so its destructor has nothing to free.
 */
#include "measurement/spectrum/FftwPlan.h"

#include <cstring>
#include <utility>

#include <fftw3.h>

#include "measurement/spectrum/FftwPlanner.h"

namespace viruro {

FftwPlan::FftwPlan(std::size_t inputBytes, std::size_t outputBytes, const PlanMaker& makePlan)
{
    std::lock_guard lock(FftwPlanner::mutex());
    input_ = fftwf_malloc(inputBytes);
    output_ = fftwf_malloc(outputBytes);
    // If either allocation failed, no plan is made and isValid() stays false.
    if (input_ == nullptr || output_ == nullptr)
        return;
    std::memset(input_, 0, inputBytes);
    std::memset(output_, 0, outputBytes);
    plan_ = makePlan(input_, output_);
}

FftwPlan::~FftwPlan()
{
    release();
}

FftwPlan::FftwPlan(FftwPlan&& other) noexcept
    : input_(std::exchange(other.input_, nullptr))
    , output_(std::exchange(other.output_, nullptr))
    , plan_(std::exchange(other.plan_, nullptr))
{
}

FftwPlan& FftwPlan::operator=(FftwPlan&& other) noexcept
{
    // Without this check a self-move would free the buffers and then keep the freed pointers.
    if (this != &other) {
        release();
        input_ = std::exchange(other.input_, nullptr);
        output_ = std::exchange(other.output_, nullptr);
        plan_ = std::exchange(other.plan_, nullptr);
    }
    return *this;
}

void FftwPlan::execute()
{
    if (plan_ != nullptr)
        fftwf_execute(static_cast<fftwf_plan>(plan_));
}

void FftwPlan::release()
{
    // Empty objects, such as moved-from ones, return without taking the lock.
    if (plan_ == nullptr && input_ == nullptr && output_ == nullptr)
        return;
    std::lock_guard lock(FftwPlanner::mutex());
    if (plan_ != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(input_);
    fftwf_free(output_);
    plan_ = nullptr;
    input_ = nullptr;
    output_ = nullptr;
}

} // namespace viruro
