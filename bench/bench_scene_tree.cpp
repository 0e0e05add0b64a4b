// bench_scene_tree [SECTION [SMALL LARGE]]: the entity tree's costs that grow with its shape, each
// at two sizes side by side so that the growth shows. `bench_scene_tree guard` (a ctest) fails
// when one of the costs that grow linearly grows faster (see Guard).
//   chain     every entity attached to the one made before it, as scripts make rendered entities
//             (adopted: never updated): building it, then the first frame (the render's sort)
//   queued    the same chain of queued entities, which the first update takes in
//   children  DestroyChildren on a parent of many children, then the update that deletes them
//   objects   a chain of game objects, each attached to the one before: building it, then a frame
//             that moves the root and draws them all (the mean of a few frames)
//   hide      Hide() on each of many drawn entities one by one, then Detach() on each of as many
//             children of one parent, in the order they were made
//   texts     text entities made as scripts make them and dropped: making them, then the frame
//             that deletes them
//   buttons   sprite buttons without a screen stacked under the pointer: one frame (the mean of a
//             few), every button's update and drawing
//   nested    composition sequences each holding the next: building it, then a frame that moves
//             the outermost, so that every transform below is recomputed (the mean of a few)
//   siblings  the same with every sequence held by one
//   rewind    Rewind(time) on nested sequences: each level updates all below it by 0 before its
//             elements rewind, as the sequence's rewinding is defined, so this one grows with the
//             square of the depth (kept small)
//   dump      DumpEntities of a chain, then of as many siblings: each line carries one depth mark
//             per level, so the chain's text, and its time, grow with the square of its depth,
//             the siblings' linearly; the bytes are printed beside
//   effectors DestroyEffectors on a parent of as many effectors as other children, taking turns,
//             then the update that deletes them
//   alleffectors  the same on a parent whose children are all effectors
//   elementchain  composition elements in one sequence, each hanging below the one before
//             (SetParentElement): a frame where nothing moved, then one where the chain's top
//             moved (the mean of a few each)
//   explode   CTextEntity:ExplodeText of "../" repeated, one word of many sentences, then of
//             "AB. " repeated, short sentences cut into pages (a font of 8 x 8 glyphs, pages of
//             200 x 100)
//   elements  RemoveElement on each element of a sequence, first to last, then on another
//             sequence's, last to first
//   moved     game objects moved and turned every frame as bench/scene's script does (SetXY,
//             SetAngle), then the update and the drawing: milliseconds and heap allocations a
//             frame (the mean of a few; every thread's allocations count)
// Without arguments every section runs: chains of 2500 and 20000 links, 50000 and 200000
// children, 150 and 600 game objects, 50000 and 200000 to hide and detach, 25000 and 100000 texts,
// 50 and 200 buttons, 50000 and 200000 nested or sibling sequences, 500 and 2000 rewound, 2000
// and 8000 dumped, 20000 and 80000 effectors (with others or alone), 20000 and 80000 elements,
// 10000 and 50000 moved objects, chains of 1000 and 4000 elements, 1000 and 4000 repeats
// exploded. Only game objects and buttons draw, on the real OpenGL device (headless unless a
// video driver is chosen), and the exploded texts' font loads there; the rest run without one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <unistd.h>

#include "BenchCore.h"
#include "ThreadClock.h"
#include "PictureFiles.h"
#include "core/OST_Impl.h"
#include "core/gfx/Sprite.h"
#include "core/res/CResourceManager.h"
#include "gui/ButtonEntity.h"
#include "gui/GUIInput.h"
#include "gui/TextEntity.h"
#include "scene/CompositionSequence.h"
#include "scene/Effector.h"
#include "scene/Entity.h"
#include "scene/EntityManager.h"
#include "scene/GameObject.h"
#include "scene/RenderedEntity.h"
#include "scene/SceneAnimation.h"
#include "util/Log.h"
#include "util/RenderContext.h"

// Every heap allocation of the process, counted.
namespace {
std::atomic<unsigned long long> g_allocations{0};
}  // namespace

// Out of line, each of them: inlined into a container's code, a malloc() or free() would meet
// the operator that pairs with it, which the compiler takes for a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

using namespace OstrinEngine;

namespace {

using Clock = std::chrono::steady_clock;

// The guard weighs the thread's processor time, which other programs on the machine leave alone.
bool g_threadClock = false;

// Milliseconds that `step` took.
double Time(const std::function<void()>& step) {
    if (g_threadClock) {
        const double start = OstrinBench::ThreadMs();
        step();
        return OstrinBench::ThreadMs() - start;
    }
    const auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Times {
    double first = 0, second = 0;  // the two steps of a section
};

// Layer 0 throughout, so that every effective layer comes from the root; the Z steps go up and
// down, so that the sort has work to do.
Times Chain(int links, const std::function<CEntity*()>& make) {
    CEntityManager manager;
    Times times;
    times.first = Time([&] {
        CEntity* previous = make();
        for (int i = 1; i < links; ++i) {
            CEntity* entity = make();
            entity->SetZ(static_cast<float>((i * 7919) % 13 - 6));
            entity->AttachTo(previous);
            previous = entity;
        }
    });
    times.second = Time([&] {
        manager.Update(0.01f);
        manager.Render();
    });
    benchmark::DoNotOptimize(manager.GetRenderList().data());
    return times;
}

CEntity* Queued() {
    auto* entity = new CEntity();
    CEntityManager::Enqueue(entity);
    return entity;
}

Times DestroyChildren(int children) {
    CEntityManager manager;
    CEntity* parent = Queued();
    for (int i = 0; i < children; ++i) Queued()->AttachTo(parent);
    manager.Update(0.01f);
    manager.Render();
    Times times;
    times.first = Time([&] { parent->DestroyChildren(); });
    times.second = Time([&] { manager.Update(0.01f); });
    benchmark::DoNotOptimize(manager.GetEntityCount());
    return times;
}

// What draws: a core and a 32 x 32 picture whose left half is opaque.
struct Drawing {
    OST_Impl* core = nullptr;
    std::string picture;
};
Drawing g_drawing;

bool StartDrawing(const std::string& run) {
    if (g_drawing.core) return true;
    std::vector<uint32_t> texels;
    for (int i = 0; i < 32 * 32; ++i) texels.push_back(i % 32 < 16 ? 0xFF8040C0u : 0x00000000u);
    g_drawing.picture = run + "/box.dds";
    if (!OstrinEngine::testing::WriteDdsPicture(g_drawing.picture, 32, 32, texels)) return false;
    g_drawing.core = OstrinBench::StartCore(run + "/Log.txt");
    return g_drawing.core != nullptr;
}

// Milliseconds per frame over a few frames after one, each an update and a drawing.
double Frames(CEntityManager& manager, const std::function<void()>& before) {
    OST_Impl* core = g_drawing.core;
    const auto frame = [&] {
        before();
        manager.Update(0.01f);
        if (!core->Gfx_BeginScene()) return;
        core->Gfx_Clear(0xFF000000);
        manager.Render();
        core->Gfx_EndScene();
    };
    frame();
    constexpr int kFrames = 4;
    return Time([&] {
               for (int i = 0; i < kFrames; ++i) frame();
           }) /
           kFrames;
}

Times GameObjectChain(int links) {
    CEntityManager manager(g_drawing.core);
    Times times;
    CGameObject* root = nullptr;
    times.first = Time([&] {
        CEntity* previous = nullptr;
        for (int i = 0; i < links; ++i) {
            auto* object = new CGameObject("link", CreateAnimationByTextureName(g_drawing.picture), 0.5f, 0.25f,
                                           0.0f, 0.001f, 1.0f, 1.0f);
            if (previous) object->AttachTo(previous);
            if (!root) root = object;
            previous = object;
        }
    });
    float x = 100.0f;
    times.second = Frames(manager, [&] { root->SetX(x += 1.0f); });
    return times;
}

Times HideAndDetach(int count) {
    CEntityManager manager;
    std::vector<CEntity*> shown, children;
    for (int i = 0; i < count; ++i) shown.push_back(CreateRenderedEntity());
    CEntity* parent = CreateRenderedEntity();
    for (int i = 0; i < count; ++i) {
        children.push_back(CreateRenderedEntity());
        children.back()->AttachTo(parent);
    }
    manager.Update(0.01f);
    manager.Render();
    Times times;
    times.first = Time([&] {
        for (CEntity* entity : shown) entity->Hide();
    });
    times.second = Time([&] {
        for (CEntity* child : children) child->Detach();
    });
    manager.Render();
    benchmark::DoNotOptimize(manager.GetRenderList().data());
    return times;
}

Times DroppedTexts(int count) {
    CEntityManager manager;
    Times times;
    times.first = Time([&] {
        for (int i = 0; i < count; ++i) new CTextEntity("");
    });
    // What a script's collected value does to a loose text entity it made.
    for (CGUIControl* control : std::vector<CGUIControl*>(CGUIControl::GetUnownedControls()))
        LuaConstructedValueCollected(control);
    times.second = Time([&] { manager.Update(0.01f); });
    benchmark::DoNotOptimize(manager.GetEntityCount());
    return times;
}

// The pointer at the stack's centre, on the opaque half; nothing pressed.
class StillPointer : public IGUIInput {
public:
    void GetMousePos(float* x, float* y) override {
        *x = 300.0f;
        *y = 300.0f;
    }
    bool KeyDown(int) override { return false; }
    bool KeyUp(int) override { return false; }
    bool KeyHeld(int) override { return false; }
};

Times StackedButtons(int count) {
    StillPointer pointer;
    SetGUIInput(&pointer);
    Times times;
    {
        CEntityManager manager(g_drawing.core);
        const ostTexture texture = g_drawing.core->Texture_Load(g_drawing.picture.c_str());
        ostSprite sprite(texture, 0.0f, 0.0f, 32.0f, 32.0f);
        sprite.SetHotSpot(20.0f, 16.0f);
        times.first = Time([&] {
            for (int i = 0; i < count; ++i) {
                auto* button = new CButtonEntity(sprite, sprite, sprite, "button", nullptr);
                button->SetXY(300.0f, 300.0f);
                button->SetZ(static_cast<float>((i * 7919) % 13));
            }
        });
        times.second = Frames(manager, [] {});
        manager.Update(0.01f);
        g_drawing.core->Texture_Free(texture);
    }
    SetGUIInput(nullptr);
    return times;
}

// Sequences each held by the one before (nested) or all held by the first; the first is queued
// as a script's attached sequence is.
CCompositionSequence* Sequences(int count, bool nested) {
    CCompositionSequence* top = CreateCompositionSequence();
    CCompositionSequence* at = top;
    for (int i = 1; i < count; ++i) {
        CCompositionSequence* sequence = CreateCompositionSequence();
        at->AddElement(sequence);
        sequence->Play();
        if (nested) at = sequence;
    }
    top->AttachTo(CreateRenderedEntity());
    top->Play();
    return top;
}

Times SequenceFrames(int count, bool nested) {
    CEntityManager manager;
    CRenderContext context;
    SetRenderContext(&context);
    Times times;
    CCompositionSequence* top = nullptr;
    times.first = Time([&] { top = Sequences(count, nested); });
    manager.Update(0.01f);
    float x = 0.0f;
    const auto frame = [&] {
        top->SetX(x += 1.0f);
        manager.Update(0.01f);
        context.NextFrame();
        manager.Render();
    };
    frame();
    constexpr int kFrames = 4;
    times.second = Time([&] {
                       for (int i = 0; i < kFrames; ++i) frame();
                   }) /
                   kFrames;
    SetRenderContext(nullptr);
    return times;
}

Times RewindNested(int depth) {
    CEntityManager manager;
    Times times;
    CCompositionSequence* top = Sequences(depth, true);
    times.first = Time([&] { top->Rewind(true); });
    times.second = Time([&] { top->Rewind(0.5f); });
    return times;
}

// Effectors, and other children taking turns with them, below one parent.
Times DestroyEffectors(int effectors, bool others) {
    CEntityManager manager;
    CEntity* parent = Queued();
    for (int i = 0; i < effectors; ++i) {
        if (others) Queued()->AttachTo(parent);
        auto* effector = new CEffector();
        CEntityManager::Enqueue(effector);
        effector->AttachTo(parent);
    }
    manager.Update(0.01f);
    Times times;
    times.first = Time([&] { parent->DestroyEffectors(); });
    times.second = Time([&] { manager.Update(0.01f); });
    benchmark::DoNotOptimize(manager.GetEntityCount());
    return times;
}

CCompositionSequence* SequenceOf(int elements, std::vector<CCompositionElement*>& made) {
    CCompositionSequence* sequence = CreateCompositionSequence();
    made.clear();
    for (int i = 0; i < elements; ++i) {
        made.push_back(new CCompositionElement(nullptr));
        sequence->AddElement(made.back());
    }
    return sequence;
}

Times RemoveElements(int elements) {
    CEntityManager manager;
    std::vector<CCompositionElement*> made;
    Times times;
    CCompositionSequence* forward = SequenceOf(elements, made);
    times.first = Time([&] {
        for (CCompositionElement* element : made) forward->RemoveElement(element);
    });
    CCompositionSequence* backward = SequenceOf(elements, made);
    times.second = Time([&] {
        for (auto it = made.rbegin(); it != made.rend(); ++it) backward->RemoveElement(*it);
    });
    manager.Update(0.01f);
    return times;
}

Times ElementChain(int count) {
    CEntityManager manager;
    CRenderContext context;
    SetRenderContext(&context);
    CCompositionSequence* sequence = CreateCompositionSequence();
    CCompositionElement* top = nullptr;
    CCompositionElement* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* element = new CCompositionElement(nullptr);
        element->SetX(1.0f);
        if (previous) element->SetParentElement(previous);
        if (!top) top = element;
        sequence->AddElement(element);
        previous = element;
    }
    sequence->AttachTo(CreateRenderedEntity());
    sequence->Play();
    manager.Update(0.01f);
    const auto frame = [&] {
        manager.Update(0.01f);
        context.NextFrame();
        manager.Render();
    };
    frame();
    constexpr int kFrames = 4;
    Times times;
    times.first = Time([&] {
                      for (int i = 0; i < kFrames; ++i) frame();
                  }) /
                  kFrames;
    float x = 0.0f;
    times.second = Time([&] {
                       for (int i = 0; i < kFrames; ++i) {
                           top->SetX(x += 1.0f);
                           frame();
                       }
                   }) /
                   kFrames;
    SetRenderContext(nullptr);
    return times;
}

// A font of every printable ASCII character, 8 x 8, advance 8; its description's path.
std::string WriteFont(const std::string& folder) {
    std::ofstream description(folder + "/bench.fnt");
    description << "info face=\"Bench\" size=8\n"
                   "common lineHeight=8 base=7 scaleW=8 scaleH=8 pages=1 packed=0\n"
                   "page id=0 file=\"bench.png\"\n"
                   "chars count=95\n";
    for (int code = 32; code < 127; ++code)
        description << "char id=" << code << " x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n";
    OstrinEngine::testing::WriteSolidPicture(folder + "/bench.png", 8, 8, 0xFFFFFFFF);
    return folder + "/bench.fnt";
}

std::string g_font;

Times Explode(int repeats) {
    CEntityManager manager(g_drawing.core);
    CTextEntity* text = CTextEntity::Create(g_font, "");
    std::string word, sentences;
    for (int i = 0; i < repeats; ++i) {
        word += "../";
        sentences += "AB. ";
    }
    Times times;
    size_t pages = 0;
    times.first = Time([&] { pages += text->ExplodeText(word, 200.0f, 100.0f).size(); });
    times.second = Time([&] { pages += text->ExplodeText(sentences, 200.0f, 100.0f).size(); });
    benchmark::DoNotOptimize(pages);
    return times;
}

// Allocations a frame of the last MovedObjects, for the table.
double g_allocationsPerFrame[2];

// As bench/scene's script: every object moved by its own step and turned a little each frame.
Times MovedObjects(int count, int slot) {
    CEntityManager manager(g_drawing.core);
    std::vector<CGameObject*> objects;
    Times times;
    times.first = Time([&] {
        for (int i = 0; i < count; ++i)
            objects.push_back(new CGameObject("object", CreateAnimationByTextureName(g_drawing.picture),
                                              static_cast<float>((i * 37) % 1024), static_cast<float>((i * 53) % 768),
                                              0.0f, 0.0f, 1.0f, 1.0f));
    });
    float step = 0.0f;
    const auto move = [&] {
        step += 1.0f;
        for (size_t i = 0; i < objects.size(); ++i) {
            CGameObject* object = objects[i];
            object->SetXY(static_cast<float>((i * 37 + static_cast<size_t>(step)) % 1024), object->GetY());
            object->SetAngle(object->GetAngle() + 0.01f);
        }
    };
    Frames(manager, move);
    constexpr int kFrames = 4;
    const unsigned long long before = g_allocations.load();
    times.second = Frames(manager, move);
    // Frames() runs one frame more than it times.
    g_allocationsPerFrame[slot] = static_cast<double>(g_allocations.load() - before) / (kFrames + 1);
    return times;
}

// The dump's bytes, for the table.
uintmax_t g_dumpBytes[2];

Times Dump(int count, int slot) {
    Times times;
    const std::string path = CLog::Instance().GetPath();
    for (int shape = 0; shape < 2; ++shape) {
        CEntityManager manager;
        CEntity* previous = Queued();
        CEntity* first = previous;
        for (int i = 1; i < count; ++i) {
            CEntity* entity = Queued();
            entity->SetName("link" + std::to_string(i));
            entity->AttachTo(shape == 0 ? previous : first);
            previous = entity;
        }
        manager.Update(0.01f);
        std::ofstream(path, std::ios::trunc).close();
        (shape == 0 ? times.first : times.second) = Time([&] { manager.DumpEntities(); });
        if (shape == 0) g_dumpBytes[slot] = std::filesystem::file_size(path);
    }
    return times;
}

// What each section measures and prints, and its sizes when none are given.
struct Section {
    const char* name;
    const char* title;
    const char* unit;
    int small, large;
    bool draws;  // needs the OpenGL device
};
const Section kSections[] = {
    {"chain", "chain of rendered entities: build, frame", "links", 2500, 20000, false},
    {"queued", "chain of queued entities: build, frame", "links", 2500, 20000, false},
    {"children", "DestroyChildren: the call, the deletion", "children", 50000, 200000, false},
    {"objects", "chain of game objects: build, frame", "objects", 150, 600, true},
    {"hide", "one by one: Hide, Detach", "entities", 50000, 200000, false},
    {"texts", "dropped text entities: make, frame", "texts", 25000, 100000, false},
    {"buttons", "stacked buttons: make, frame", "buttons", 50, 200, true},
    {"nested", "nested sequences: build, frame", "sequences", 50000, 200000, false},
    {"siblings", "sibling sequences: build, frame", "sequences", 50000, 200000, false},
    {"rewind", "nested sequences: Rewind(end), Rewind(time)", "sequences", 500, 2000, false},
    {"dump", "DumpEntities: a chain, siblings", "entities", 2000, 8000, false},
    {"effectors", "DestroyEffectors: the call, the deletion", "effectors", 20000, 80000, false},
    {"alleffectors", "DestroyEffectors, effectors alone: the call, the deletion", "effectors", 20000, 80000, false},
    {"elements", "RemoveElement one by one: forward, backward", "elements", 20000, 80000, false},
    {"elementchain", "chain of elements: still frame, moved frame", "elements", 1000, 4000, false},
    {"explode", "ExplodeText: one word, short sentences", "repeats", 1000, 4000, true},
    {"moved", "moved and turned objects: make, frame", "objects", 10000, 50000, true},
};

// One section at one size; `slot` (0 or 1) keeps what the table prints beside the times.
Times Measure(const std::string& section, int size, int slot) {
    if (section == "chain") return Chain(size, [] { return CreateRenderedEntity(); });
    if (section == "queued") return Chain(size, &Queued);
    if (section == "children") return DestroyChildren(size);
    if (section == "objects") return GameObjectChain(size);
    if (section == "hide") return HideAndDetach(size);
    if (section == "texts") return DroppedTexts(size);
    if (section == "buttons") return StackedButtons(size);
    if (section == "nested") return SequenceFrames(size, true);
    if (section == "siblings") return SequenceFrames(size, false);
    if (section == "rewind") return RewindNested(size);
    if (section == "dump") return Dump(size, slot);
    if (section == "effectors") return DestroyEffectors(size, true);
    if (section == "alleffectors") return DestroyEffectors(size, false);
    if (section == "elementchain") return ElementChain(size);
    if (section == "explode") return Explode(size);
    if (section == "elements") return RemoveElements(size);
    return MovedObjects(size, slot);
}

void Run(const Section& section, const int sizes[2]) {
    Times times[2];
    for (int i = 0; i < 2; ++i) times[i] = Measure(section.name, sizes[i], i);
    std::printf("%-44s %10s %12s %14s\n", section.title, "first ms", "second ms", "us per item");
    for (int i = 0; i < 2; ++i)
        std::printf("  %7d %-34s %10.1f %12.1f %14.3f\n", sizes[i], section.unit, times[i].first, times[i].second,
                    1000.0 * (times[i].first + times[i].second) / sizes[i]);
    const double growth = (times[1].first + times[1].second) / (times[0].first + times[0].second);
    std::printf("  growth x%.1f for x%.1f the %s\n", growth, static_cast<double>(sizes[1]) / sizes[0], section.unit);
    if (section.name == std::string("dump"))
        std::printf("  the chain's dump: %ju and %ju bytes\n", g_dumpBytes[0], g_dumpBytes[1]);
    if (section.name == std::string("moved"))
        std::printf("  heap allocations a frame: %.0f and %.0f\n", g_allocationsPerFrame[0], g_allocationsPerFrame[1]);
}

bool Prepare(const Section& section, const std::string& run) {
    if (section.draws && !StartDrawing(run)) {
        std::fprintf(stderr, "no graphics: %s skipped\n", section.name);
        return false;
    }
    if (section.name == std::string("explode") && g_font.empty()) g_font = WriteFont(run);
    return true;
}

// The guard: sections whose cost grows linearly, each at a size and four times that size; it
// fails when the larger costs more than 12 times the smaller, which a cost that grows with the
// square of the size does (16 times) and a linear one does not. The thread's processor time,
// the best of a few repetitions of each size, and the comparison tried again before it fails,
// so that a loaded machine does not fail it: a quadratic cost fails every try.
struct Guarded {
    const char* section;
    int small;
    bool first, second;  // the steps it weighs: the other one's cost is not linear by its nature
};
const Guarded kGuarded[] = {
    {"effectors", 2000, true, true}, {"alleffectors", 1000, true, true}, {"elementchain", 1000, true, true},
    {"explode", 4000, false, true},  {"children", 2000, true, true},     {"hide", 2000, true, true},
};

int Guard(const std::string& run) {
    g_threadClock = true;
    constexpr double kLimit = 12.0;
    constexpr int kRepetitions = 5, kTries = 4;
    bool passed = true;
    for (const Guarded& guarded : kGuarded) {
        const Section* section = nullptr;
        for (const Section& candidate : kSections)
            if (candidate.name == std::string(guarded.section)) section = &candidate;
        if (!Prepare(*section, run)) return 1;
        const int sizes[2] = {guarded.small, 4 * guarded.small};
        double cost[2] = {0, 0}, growth = 0;
        for (int attempt = 1; attempt <= kTries; ++attempt) {
            for (int i = 0; i < 2; ++i) {
                cost[i] = HUGE_VAL;
                for (int repetition = 0; repetition < kRepetitions; ++repetition) {
                    const Times times = Measure(section->name, sizes[i], i);
                    cost[i] = std::min(cost[i], (guarded.first ? times.first : 0) + (guarded.second ? times.second : 0));
                }
            }
            growth = cost[1] / std::max(cost[0], 0.001);
            std::printf("%-13s %7d and %7d %-10s %9.2f and %9.2f ms: x%.1f\n", section->name, sizes[0], sizes[1],
                        section->unit, cost[0], cost[1], growth);
            if (growth <= kLimit) break;
        }
        if (growth > kLimit) {
            std::fprintf(stderr, "%s: four times the %s cost x%.1f the time, more than x%.0f\n", section->name,
                         section->unit, growth, kLimit);
            passed = false;
        }
    }
    return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool guard = argc == 2 && argv[1] == std::string("guard");
    if (argc != 1 && argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s [guard|chain|queued|children|objects|hide|texts|buttons|nested|siblings|rewind|dump|effectors|alleffectors|elements|elementchain|explode|moved [SMALL LARGE]]\n", argv[0]);
        return 2;
    }
    const std::string run = std::string(P_tmpdir) + "/bench_scene_tree-" + std::to_string(getpid());
    std::filesystem::create_directories(run);
    CLog::Instance().SetPath(run + "/Log.txt");

    int status = 0;
    if (guard) status = Guard(run);
    for (const Section& section : kSections) {
        if (guard || (argc > 1 && section.name != std::string(argv[1]))) continue;
        if (!Prepare(section, run)) continue;
        const int sizes[2] = {argc == 4 ? std::atoi(argv[2]) : section.small,
                              argc == 4 ? std::atoi(argv[3]) : section.large};
        Run(section, sizes);
    }

    if (g_drawing.core) {
        CResourceManager::Instance().Purge();
        g_drawing.core->Release();
    }
    CLog::Instance().SetPath("");
    std::filesystem::remove_all(run);
    return status;
}
