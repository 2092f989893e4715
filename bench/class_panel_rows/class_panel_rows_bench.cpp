// One frame of a class panel's value fields: 200 rows, half numbers shown
// with their digit groups, half texts fitted to the field with the full text
// kept in the hint.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/members.h"
#include "ui/kit/button_manager.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace {

void BM_PanelValueRows(benchmark::State& state) {
    constexpr int kRows = 200;
    std::vector<std::unique_ptr<ui::TextWidget>> fields;
    std::vector<int> numbers(kRows / 2);
    std::vector<std::unique_ptr<_str>> texts;
    for (int i = 0; i < kRows; ++i) {
        auto field = std::make_unique<ui::TextWidget>();
        field->Width = 120;
        field->Hint = "A value of the record";
        BaseClass* none = nullptr;
        void* extra = nullptr;
        if (i % 2 == 0) {
            numbers[size_t(i / 2)] = 1234567 + i;
            field->SetCallback(ui::kEventPaint,
                               NewCallback(&ui::GetButtonManager(), &ui::ButtonManager::ShowValueText, none,
                                           GetTypeHandler<_int>(), static_cast<void*>(&numbers[size_t(i / 2)]), extra));
        } else {
            texts.push_back(std::make_unique<_str>(("/models/library/folder_" + std::to_string(i) + "/piece.obj").c_str()));
            field->SetCallback(ui::kEventPaint,
                               NewCallback(&ui::GetButtonManager(), &ui::ButtonManager::ShowValueText, none,
                                           GetTypeHandler<_str>(), static_cast<void*>(texts.back().get()), extra));
        }
        fields.push_back(std::move(field));
    }
    for (auto _ : state)
        for (auto& field : fields) field->SendEvent(ui::kEventPaint);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_PanelValueRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
