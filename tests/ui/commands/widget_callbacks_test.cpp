#include "ui/commands/widget_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "app/input/key_table.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/support/widget_lambdas.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace {

using testing_support::OnEvent;
using ui::BaseWidget;
using ui::wpcallback;
constexpr int kEnter = 13;

class Target {
public:
    void Poke() { ++pokes; }
    bool Check(int a, int b) {
        got = a * 10 + b;
        return a > b;
    }
    void Store(int a) { got = a; }
    int pokes = 0;
    int got = 0;
};

int g_freeCalls = 0;
void FreeHit(int v) { g_freeCalls += v; }
bool FreeAnswer() { return true; }

// The layer-tree rows bind handlers with a pointer and with three words.
class Row {
public:
    bool Open(void* p) {
        opened = p;
        return true;
    }
    void Place(int a, int b, int c) { placed = a * 100 + b * 10 + c; }
    void* opened = nullptr;
    int placed = 0;
};

class Callbacks : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        ui::g_widgetTicks = [] { return uint32_t(70000); };
        ui::Input().CurrentKey = 0;
    }
    void TearDown() override {
        ui::Input().CurrentKey = 0;
        ui::ClearTopLevelWidgets();
        WindowFixture::TearDown();
    }
    void Key(int vk, bool down) {
        devices.Press(vk, down);
        Frame(0.01);
    }
};

TEST_F(Callbacks, KindsArgumentsAndResults) {
    Target t;
    wpcallback<Target> poke(&t, &Target::Poke);
    EXPECT_EQ(poke.Kind, 7);
    EXPECT_FALSE(poke.Invoke());
    EXPECT_EQ(t.pokes, 1);
    wpcallback<Target> store(&t, &Target::Store, 42);
    EXPECT_EQ(store.Kind, 8);
    store.Invoke();
    EXPECT_EQ(t.got, 42);
    wpcallback<Target> check(&t, &Target::Check);
    EXPECT_EQ(check.Kind, 3);
    check.Args[0] = 5;
    check.Args[1] = 2;
    EXPECT_TRUE(check.Invoke());
    EXPECT_EQ(t.got, 52);
    wpcallback<Target> freeHit(&t, &FreeHit, 3);
    EXPECT_EQ(freeHit.Kind, 20);
    freeHit.Invoke();
    EXPECT_EQ(g_freeCalls, 3);
    wpcallback<Target> answer(&t, &FreeAnswer);
    EXPECT_EQ(answer.Kind, 13);
    EXPECT_TRUE(answer.Invoke());
    wpcallback<Target> gated(nullptr, &FreeAnswer);  // a null object gates the call
    EXPECT_FALSE(gated.Invoke());
    answer.Kind = 25;  // outside 1..24: nothing is called
    EXPECT_FALSE(answer.Invoke());
    answer.Kind = 0;
    EXPECT_FALSE(answer.Invoke());

    Row r;
    int cell = 0;
    wpcallback<Row> open(&r, &Row::Open, &cell);
    EXPECT_EQ(open.Kind, 2);
    EXPECT_EQ(open.Args[0], reinterpret_cast<intptr_t>(&cell));  // the whole pointer kept
    EXPECT_TRUE(open.Invoke());
    EXPECT_EQ(r.opened, &cell);
    wpcallback<Row> place(&r, &Row::Place, 1, 2, 3);
    EXPECT_EQ(place.Kind, 10);
    EXPECT_EQ(place.Args[3] | place.Args[4], 0);
    EXPECT_EQ(place.Guard, 0xABCDEFABu);
    EXPECT_EQ(place.KeyFilter | place.Expired | place.StopIfHandled, 0);
    EXPECT_EQ(place.Owner, nullptr);
    EXPECT_FALSE(place.Invoke());
    EXPECT_EQ(r.placed, 123);
}

// A word of storage that held an object, read as memory after the object's end.
__attribute__((noinline)) uint32_t StoredWord(const volatile unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

TEST_F(Callbacks, DestroyingMarksTheRecordAndReleasedRecordsNeverRun) {
    Target t;
    alignas(wpcallback<Target>) unsigned char storage[sizeof(wpcallback<Target>)];
    auto* c = new (storage) wpcallback<Target>(&t, &Target::Store, 1);
    const size_t offset = size_t(reinterpret_cast<unsigned char*>(&c->Args[0]) - storage);
    c->~wpcallback<Target>();
    EXPECT_EQ(StoredWord(storage + offset), 0xBAADFEEDu);

    // A pooled record carries its mark; released it is marked and skipped.
    ui::WBaseCallback* pooled = ui::NewCallback(&t, &Target::Poke);
    EXPECT_EQ(pooled->PoolMark, 0x12345678u);
    BaseWidget w;
    w.SetCallback(ui::kEventLeftDown, pooled);
    w.SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(t.pokes, 1);
    w.RemoveCallbacks(ui::kEventLeftDown);
    EXPECT_TRUE(w.Callbacks.empty());
    EXPECT_EQ(pooled->Event, int(0xABCDEFAFu));
    EXPECT_EQ(pooled->PoolMark, 0u);
    EXPECT_FALSE(w.SendEvent(int(0xABCDEFAFu)));
}

TEST_F(Callbacks, KeyFilterNeedsTheKeyAndExactModifiers) {
    Target t;
    BaseWidget button;
    button.SetCallback(ui::kEventKeyDown, ui::NewCallback(&t, &Target::Poke))->KeyFilter = kEnter;
    struct Case {
        int key;
        bool shift, ctrl, runs;
    } cases[] = {
        {kEnter, false, false, true},
        {kEnter, true, false, false},  // Shift+Enter
        {kEnter, false, true, false},
        {'A', false, false, false},
    };
    for (const Case& c : cases) {
        ui::Input().CurrentKey = c.key;
        Key(win32::VK_SHIFT, c.shift);
        Key(win32::VK_CONTROL, c.ctrl);
        const int before = t.pokes;
        button.SendEvent(ui::kEventKeyDown);
        EXPECT_EQ(t.pokes - before, c.runs ? 1 : 0) << c.key << c.shift << c.ctrl;
    }
    // Ctrl is bit 8, Alt bit 9, Shift bit 10.
    button.Callbacks[0]->KeyFilter = kEnter | 0x100 | 0x400;
    ui::Input().CurrentKey = kEnter;
    Key(win32::VK_SHIFT, true);
    Key(win32::VK_CONTROL, true);
    const int before = t.pokes;
    button.SendEvent(ui::kEventKeyDown);
    EXPECT_EQ(t.pokes, before + 1);
}

TEST_F(Callbacks, AnOwnerTakenOutOfTheSendersChildrenExpires) {
    auto* sender = new BaseWidget;
    ui::AddTopLevelWidget(sender);
    BaseWidget* owner = sender->AddChild(new BaseWidget);
    int runs = 0;
    sender->SetOwnedCallback(owner, ui::kEventPaint, OnEvent([&] { return ++runs, false; }));
    sender->SetCallback(ui::kEventPaint, OnEvent([&] { return runs += 10, false; }));
    sender->SendEvent(ui::kEventPaint);
    EXPECT_EQ(runs, 11);
    ASSERT_TRUE(owner->RemoveFromParent());
    sender->SendEvent(ui::kEventPaint);
    EXPECT_EQ(runs, 21);  // the owned record did not run ...
    ASSERT_EQ(sender->Callbacks.size(), 1u);  // ... and was released after that dispatch
    delete owner;
}

TEST_F(Callbacks, ACommandWidgetsClicksAreNoted) {
    BaseWidget command, plain;
    command.Name = "$SAVE_SCENE";
    plain.Name = "label";
    command.SendEvent(ui::kEventLeftDown);
    plain.SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(ui::LastClickedCommand().Name, "$SAVE_SCENE");
    EXPECT_EQ(ui::LastClickedCommand().Tick, 70000u);
    command.Name = "$OPEN_SCENE";
    command.SendEvent(ui::kEventRightDown);
    EXPECT_EQ(ui::LastRightClickedCommand().Name, "$OPEN_SCENE");
    EXPECT_EQ(ui::LastClickedCommand().Name, "$SAVE_SCENE");
}

TEST_F(Callbacks, WidgetsReturnToTheirPoolByTag) {
    auto* frame = new ui::FrameWidget;
    auto* text = new ui::TextWidget;
    auto* plain = new BaseWidget;
    auto* picture = new ui::DrawTexRect;
    EXPECT_EQ(frame->PoolTag, int(sizeof(ui::FrameWidget)));
    EXPECT_EQ(text->PoolTag, int(sizeof(ui::TextWidget)));
    EXPECT_EQ(plain->PoolTag, 0);
    EXPECT_EQ(picture->PoolTag, 0);
    EXPECT_EQ(frame->GetWidgetTypeId(), ui::kTypeFrameWidget);
    EXPECT_STREQ(frame->GetClassName(), "FrameWidget");
    // A reset keeps the pool.
    frame->Reset();
    EXPECT_EQ(frame->PoolTag, int(sizeof(ui::FrameWidget)));

    // A released element is the next one the pool hands out.
    void* frameMemory = frame;
    void* textMemory = text;
    ui::WidgetPool::Free(frame);
    ui::WidgetPool::Free(text);
    ui::WidgetPool::Free(plain);
    ui::WidgetPool::Free(picture);
    auto* frame2 = new ui::FrameWidget;
    auto* text2 = new ui::TextWidget;
    EXPECT_EQ(static_cast<void*>(frame2), frameMemory);
    EXPECT_EQ(static_cast<void*>(text2), textMemory);
    delete frame2;
    delete text2;

    // A class larger than the pool's element comes from the heap.
    struct Bigger : ui::TextWidget {
        char extra[64] = {};
    };
    auto* big = new Bigger;
    EXPECT_EQ(big->PoolTag, 0);
    delete big;
}

TEST_F(Callbacks, CompactionKeepsABlockWithOneLiveRecord) {
    ui::CompactWidgetPools();
    BlockPool& pool = ui::WidgetPool::CallbackPool();
    const int blocksBefore = pool.blocks.Count();
    Target t;
    BaseWidget w;
    std::vector<ui::WBaseCallback*> records;
    for (int i = 0; i < 300; ++i) records.push_back(w.SetCallback(ui::kEventPaint, ui::NewCallback(&t, &Target::Store, i)));
    EXPECT_GT(pool.blocks.Count(), blocksBefore);
    ui::WBaseCallback* survivor = records[299];
    for (int i = 0; i < 299; ++i) {
        w.Callbacks.erase(std::find(w.Callbacks.begin(), w.Callbacks.end(), records[size_t(i)]));
        ui::ReleaseCallback(records[size_t(i)]);
    }
    ui::CompactWidgetPools();
    ASSERT_EQ(w.Callbacks.size(), 1u);
    EXPECT_GE(pool.blocks.Count(), 1);
    w.SendEvent(ui::kEventPaint);  // the survivor's block is still there
    EXPECT_EQ(t.got, 299);
    EXPECT_EQ(survivor->Event, ui::kEventPaint);
}

TEST_F(Callbacks, WatchedVariablesReadNullOnceTheirWidgetDies) {
    for (bool named : {false, true}) {
        auto* marked = new BaseWidget;
        auto* deleted = new BaseWidget;
        if (named) marked->Name = deleted->Name = "panel";
        ui::AddTopLevelWidget(marked);
        BaseWidget *a = marked, *b = marked, *c = deleted;
        EXPECT_TRUE(ui::WatchWidgetPointer(&a));
        EXPECT_FALSE(ui::WatchWidgetPointer(&a));
        ui::WatchWidgetPointer(&b);
        ui::WatchWidgetPointer(&c);
        marked->MarkDead();
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
        delete deleted;  // directly, without marking
        EXPECT_EQ(c, nullptr) << named;
        ui::GlobalProcessWidgets();
    }
    auto* root = new BaseWidget;
    ui::AddTopLevelWidget(root);
    ui::AddTopLevelWidget(root);
    EXPECT_EQ(std::count(ui::TopLevelWidgets().begin(), ui::TopLevelWidgets().end(), root), 1);
}

TEST_F(Callbacks, WidgetClassesAreReflected) {
    BaseWidget w;
    EXPECT_STREQ(w.GetClassName(), "BaseWidget");
    BaseClass* made = w.CreateInstance();
    EXPECT_NE(dynamic_cast<BaseWidget*>(made), nullptr);
    delete made;
    EXPECT_NE(w.GetClassRecord(), nullptr);
    EXPECT_NE(ClassRegistry::FindPrototype("ClassArray.BaseWidget"), nullptr);
}

}  // namespace
