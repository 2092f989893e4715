#pragma once
// The voxel engine's parallel loop: body(i) for every i of [first, last) on
// the TBB task pool, one index per task at the finest, in a task group
// context of its own (so that a loop started from inside another one is not
// cancelled with it). Returns when every index has run.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

namespace voxel {

template <class Body>
void ParallelForRange(int first, int last, const Body& body) {
    if (first >= last) return;
    tbb::task_group_context context;
    tbb::parallel_for(
        tbb::blocked_range<int>(first, last, 1),
        [&body](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i) body(i);
        },
        context);
}

}  // namespace voxel
