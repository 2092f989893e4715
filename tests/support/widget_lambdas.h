#pragma once
// Test callbacks of the widget kit written as lambdas: each lambda is kept for
// the rest of the test program and bound as a pooled record whose stored
// argument is the lambda's holder, so two lambdas never replace each other.

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "ui/commands/widget_callbacks.h"

namespace testing_support {

struct LambdaHolder {
    std::function<bool()> fn;
    bool Run(LambdaHolder* self) { return self->fn(); }
};

template <class F>
ui::WBaseCallback* OnEvent(F f) {
    static std::deque<std::unique_ptr<LambdaHolder>> kept;
    auto holder = std::make_unique<LambdaHolder>();
    if constexpr (std::is_same_v<decltype(f()), bool>) {
        holder->fn = std::move(f);
    } else {
        holder->fn = [g = std::move(f)]() mutable {
            g();
            return false;
        };
    }
    LambdaHolder* h = holder.get();
    kept.push_back(std::move(holder));
    return ui::NewCallback(h, &LambdaHolder::Run, h);
}

}  // namespace testing_support
